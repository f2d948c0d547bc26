/*
 * Registers the disc mastering engine before QuarrendMain runs, then passes its exit code to
 * RuntimeExit.
 */
#include <platform/runtime_exit.h>

#include "frontend/run_sequence.h"
#include "platform/imapi/engine.h"

int main(int argc, char** argv) {
    RegisterDiscMasteringEngine();
    RuntimeExit(QuarrendMain(argc, argv));
}
