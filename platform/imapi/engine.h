// The disc-mastering engine: registers the disc master class and the IMAPISERVICE service.
#pragma once

void RegisterDiscMasteringEngine();
