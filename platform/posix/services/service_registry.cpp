// Services are kept by name; the name is stored in upper case so that lookups ignore ASCII case as
// the service control manager does.
#include "services/service_registry.h"

#include <map>
#include <mutex>

#include <windows.h>

namespace {

// One mutex guards both the map and the refusal, so the functions below take it before touching
// either.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ServiceBehaviour>> services;
    DWORD refusal = ERROR_SUCCESS;
};

// The registry is built on first use, so a service may be registered while other static objects
// are still being set up.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::string FoldCase(const std::string& name) {
    std::string folded = name;
    // Only the bytes a to z change: "Spooler2" becomes "SPOOLER2", and the bytes of a multi-byte
    // character stay as they are.
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

}  // namespace

void RegisterService(const std::string& name, std::shared_ptr<ServiceBehaviour> behaviour) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Registering a name again, in whatever ASCII case, replaces the earlier behaviour.
    registry.services[FoldCase(name)] = std::move(behaviour);
}

void UnregisterService(const std::string& name) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.services.erase(FoldCase(name));
}

void SetServiceManagerRefusal(DWORD error) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.refusal = error;
}

std::shared_ptr<ServiceBehaviour> LookUpService(const std::string& name) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.services.find(FoldCase(name));
    // The shared pointer is copied while the lock is held, so the caller's service stays alive
    // even if it is unregistered straight afterwards.
    return found == registry.services.end() ? nullptr : found->second;
}

DWORD ServiceManagerRefusal() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.refusal;
}
