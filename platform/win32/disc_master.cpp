// On Windows the disc master class is the system's own, registered by the system and served by its
// disc-mastering service: the program has no engine of its own to register.
#include "platform/imapi/engine.h"

void RegisterDiscMasteringEngine() {}
