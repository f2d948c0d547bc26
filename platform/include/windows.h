// The platform's base services, as the programs include them.
#pragma once

#include "win/basetypes.h"
#include "win/kernel32.h"
#include "winsvc.h"
#include "winver.h"
