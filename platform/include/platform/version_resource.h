// How a program carries its version resource on this platform: a marked block of text inside the
// executable file, which GetFileVersionInfoSizeA / GetFileVersionInfoA find by reading that file.
//
// The block is one character array:
//   VERSION_RESOURCE_BEGIN
//   "<query path>\0" "<value>\0"   (any number of pairs, e.g. "\\StringFileInfo\\040904b0\\FileVersion")
//   VERSION_RESOURCE_END
// A program defines it with VERSION_RESOURCE_DEFINE so that it stays in the executable.
#pragma once

// The marker and the format byte that opens a block; the reader looks for both together.
#define VERSION_RESOURCE_MARKER "\x7fVERSION-RESOURCE\x7f"
#define VERSION_RESOURCE_FORMAT "\x01"
#define VERSION_RESOURCE_BEGIN VERSION_RESOURCE_MARKER VERSION_RESOURCE_FORMAT
// An empty query path ends the block.
#define VERSION_RESOURCE_END "\0"

// Defines the block under a name the linker is told to keep.
#define VERSION_RESOURCE_DEFINE(name) extern "C" __attribute__((used)) const char name[]
