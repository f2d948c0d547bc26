/*
 * Recognises drive letters from the path's text alone, without asking whether the letter is
 * mapped. The root and raw forms both build on ParseDriveLetterPrefix, then demand that the string
 * ends.
 */
#include "devices/drive_paths.h"

#include <cstring>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool ParseDriveLetterPrefix(LPCSTR path, char* letter) {
    if (path == nullptr || !IsAsciiLetter(path[0]) || path[1] != ':') return false;
    *letter = UpperLetter(path[0]);
    return true;
}

bool ParseDriveRoot(LPCSTR path, char* letter) {
    // The order of tests keeps a short string from being read past its terminator. letter may be
    // set even when the answer is false, as for "a:x".
    return ParseDriveLetterPrefix(path, letter) && path[2] == '\\' && path[3] == '\0';
}

bool ParseRawDrivePath(LPCSTR path, char* letter) {
    static const char prefix[] = "\\\\.\\";
    const size_t prefixLength = sizeof prefix - 1;
    if (path == nullptr || strncmp(path, prefix, prefixLength) != 0) return false;
    const char* drive = path + prefixLength;
    return ParseDriveLetterPrefix(drive, letter) && drive[2] == '\0';
}
