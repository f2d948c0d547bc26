// The environment in use: the process's one seam, read by every platform call that touches the
// machine, so that a test swaps one pointer instead of a setting per service.
#include "platform/environment.h"

#include <atomic>

namespace {

Environment realEnvironment;
std::atomic<Environment*> current{&realEnvironment};

}  // namespace

Environment& CurrentEnvironment() { return *current.load(std::memory_order_acquire); }

Environment* UseEnvironment(Environment* environment) {
    Environment* previous = current.exchange(environment ? environment : &realEnvironment, std::memory_order_acq_rel);
    return previous == &realEnvironment ? nullptr : previous;
}

void Environment::BeforeExit(int) {}
