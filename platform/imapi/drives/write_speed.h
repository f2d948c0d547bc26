// Write speeds: libburn counts them in kB/s (1000 bytes), recorders in multiples of the medium's
// single speed ("x"): 176.4 kB/s for CD, 1385 kB/s for DVD, 4496 kB/s for BD.
#pragma once

#include "platform/imapi/drives/profiles.h"

// The nearest whole multiple of the family's single speed; 0 for no speed.
int SpeedFactorFromKbps(int kiloBytesPerSecond, MediaFamily family);
// The rate to ask libburn for: a factor of 0 means the fastest (0); fractional rates round up, as
// libburn asks (4x CD is 706 kB/s), and rates too large for libburn become the largest it takes.
int KbpsFromSpeedFactor(int factor, MediaFamily family);
