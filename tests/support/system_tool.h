// Finds a system tool whoever runs the tests: Debian keeps tools such as mkfs.fat and losetup in
// /usr/sbin and /sbin, which are not on an ordinary user's PATH.
#pragma once

#include <string>

// The tool's path: found on PATH, else in /usr/sbin or /sbin; the bare name when none has it, so
// that the shell's own "not found" names it.
std::string SystemTool(const std::string& name);
