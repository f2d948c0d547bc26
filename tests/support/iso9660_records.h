// Hand-made ECMA-119 directory records, for tests that follow a tree through an image's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Writes a directory record at `at` in `block` (flags: 2 a folder, 0x80 not the file's last
// extent); returns the offset after it.
inline size_t WriteIso9660Record(uint8_t* block, size_t at, const std::string& identifier, uint32_t extent,
                                 uint32_t size, uint8_t flags) {
    const size_t length = 33 + identifier.size() + (identifier.size() % 2 == 0 ? 1 : 0);
    uint8_t* record = block + at;
    record[0] = static_cast<uint8_t>(length);
    for (int i = 0; i < 4; ++i) {
        record[2 + i] = static_cast<uint8_t>(extent >> (8 * i));
        record[10 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    record[25] = flags;
    record[32] = static_cast<uint8_t>(identifier.size());
    memcpy(record + 33, identifier.data(), identifier.size());
    return at + length;
}

// A primary volume descriptor (block 16 of an image) whose root folder is at `rootBlock`.
inline void WritePrimaryDescriptor(uint8_t* block, uint32_t rootBlock) {
    block[0] = 1;
    memcpy(block + 1, "CD001", 5);
    WriteIso9660Record(block, 156, std::string(1, '\0'), rootBlock, 2048, 2);
}
