// Restarts the disc-mastering service before the disc master is created.
#pragma once

bool PrepareImapiService();
