/*
 * Copies a file's version resource into memory, where named strings are then looked up.
 */
#include "support/version_block.h"

std::vector<BYTE> ReadVersionBlock(const char* file) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &handle);
    std::vector<BYTE> block(size);
    // A failed read must not hand back the zero-filled buffer as a block.
    if (size == 0 || !GetFileVersionInfoA(file, handle, size, block.data())) block.clear();
    return block;
}

std::string VersionString(const std::vector<BYTE>& block, const std::string& name) {
    std::string path = "\\StringFileInfo\\040904b0\\" + name;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length)) return "<none>";
    // The pointer leads into the block, so the text is copied out.
    return static_cast<const char*>(value);
}
