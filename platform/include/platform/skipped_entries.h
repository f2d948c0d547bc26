// A private convention of the platform: a folder storage's enumeration also hands out the entries
// that cannot go onto a disc (unreadable, a FIFO or device, a link that leads nowhere or back up,
// a name that is not UTF-8), as records of type STGTY_SKIPPED whose `reserved` field identifies the
// entry and the reason. Only what is staged is worth a word: whoever stages the elements of an
// enumeration reports the skipped records it meets, so that a file chosen from a folder brings no
// lines about its siblings, while every skipped entry inside a chosen folder is named.
#pragma once

#include <string>

#include "objbase.h"

constexpr DWORD STGTY_SKIPPED = 0x100;

// Writes "<path>: <reason>; skipped" on the diagnostic channel, once per process for each entry.
void ReportSkippedEntry(DWORD token);
