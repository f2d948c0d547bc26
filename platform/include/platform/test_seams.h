// Seams through which tests replace what the platform takes from the machine.
#pragma once

#include <functional>
#include <string>

#include "win/basetypes.h"

// Sleep calls go to this function instead of pausing (nullptr restores real sleeping).
void SetSleepOverride(std::function<void(DWORD)> sleeper);

// GetSystemTime answers this time instead of the clock (nullptr restores the clock).
void SetSystemTimeOverride(std::function<void(SYSTEMTIME*)> clock);

// GetModuleFileNameA answers this path instead of the running executable ("" restores it).
void SetModuleFileNameOverride(const std::string& path);
