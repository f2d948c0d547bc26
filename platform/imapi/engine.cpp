// Placeholder until the engine lands.
#include "platform/imapi/engine.h"

void RegisterDiscMasteringEngine() {}
