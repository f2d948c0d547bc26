// What the platform takes from the machine, behind one interface: the clock, pauses, the running
// executable's path, the optical drives the automatic letters use, where console and diagnostic text
// goes, the system folders that show the drives, and the moment before the process exits. The programs' Win32 calls (Sleep, GetSystemTime,
// GetModuleFileNameA, ...) take no environment argument, as on Windows, so they reach the one the
// process uses; the real one serves unless a test puts a fake in its place (usually one that derives
// from Environment and overrides only what it fakes).
#pragma once

#include <string>
#include <vector>

#include "win/basetypes.h"

class Environment {
public:
    virtual ~Environment() = default;

    // Sleep: pauses the calling thread; a signal handled on it does not cut the pause short.
    virtual void Pause(DWORD milliseconds);
    // GetSystemTime: the clock in UTC.
    virtual void ReadClock(SYSTEMTIME* time);
    // GetModuleFileNameA: the running executable; false with the last error set when unknown.
    virtual bool ExecutablePath(std::string* path);
    // The folders the automatic drive letters are looked for in: /dev and /sys.
    virtual std::string DeviceFolder();
    virtual std::string KernelObjectFolder();
    // sr0, sr1, ... of DeviceFolder() that exist, in numeric order.
    virtual std::vector<std::string> OpticalDrives();
    // Console output (standard output) and one diagnostic line (standard error), each written whole.
    virtual void WriteOutput(const std::string& text);
    virtual void WriteDiagnostic(const std::string& line);
    // Told the whole 32-bit status just before the process exits.
    virtual void BeforeExit(int status);
};

// The environment the platform's calls use now.
Environment& CurrentEnvironment();
// Puts `environment` in place (the caller keeps it alive); nullptr restores the real one. Returns
// the one that was in place, so that a test can layer a fake on whatever is current and restore it.
Environment* UseEnvironment(Environment* environment);
