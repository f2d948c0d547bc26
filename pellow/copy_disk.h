// The copy loop: the whole device into the image, in chunks from one block, with the progress line.
#pragma once

#include <windows.h>

// One block holds the progress text and the data of one chunk; no other copy of the data is made.
constexpr DWORD kTextAreaBytes = 256;
constexpr DWORD kChunkBytes = 0x10000;
constexpr DWORD kCopyBlockBytes = kTextAreaBytes + kChunkBytes;

// Prints "Reading disk: ", the progress texts, any failure report and "\nCompleted\n\n". Answers 0
// when the device was read to its end, or the system error code of the read or write that failed
// (the image keeps what was written before it).
int CopyDisk(HANDLE device, HANDLE image, ULONGLONG totalBytes);
