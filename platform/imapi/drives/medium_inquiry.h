// Asks a grabbed drive about its medium: status, profile, capacity, speeds (not its blocks: those are
// read back by libburn_drive_read_back.cpp).
#pragma once

#include "platform/imapi/drives/libburn_api.h"
#include "platform/imapi/drives/medium_facts.h"

MediumFacts ReadMediumFacts(burn::burn_drive* drive);
// The fastest write speed for the drive and its medium (of `profile`), in kB/s; 0 when unknown.
int ReadMaxWriteKbps(burn::burn_drive* drive, int profile);
// The profile of the loaded medium, 0 when none or unknown.
int ReadProfile(burn::burn_drive* drive);
