// Picks the recorder by drive letter, or the first one.
#pragma once

#include <imapi.h>

// The letter 'A' to 'Z' whose DOS device maps to the path, or 0.
WCHAR DriveLetterFromDevicePath(const char* path);

// The chosen recorder (one reference, the caller's), or nullptr when the run must end: the message
// has then been printed and *endResult holds the run's exit code.
IDiscRecorder* SelectRecorder(IEnumDiscRecorders* recorders, HRESULT* endResult);
