#include "platform/imapi/iso/joliet_volume_id.h"

#include <cstring>

#include "platform/imapi/wide_text.h"

namespace {

// ECMA-119: volume descriptors are blocks of 2048 bytes from block 16 on, ended by a terminator.
constexpr uint64_t kBlockSize = 2048;
constexpr uint64_t kFirstDescriptorBlock = 16;
constexpr uint64_t kLastDescriptorBlock = 31;  // far past the few that an image holds
constexpr uint8_t kSupplementaryType = 2;
constexpr uint8_t kTerminatorType = 255;
constexpr size_t kIdentifierOffset = 40;
constexpr size_t kIdentifierBytes = 32;
constexpr size_t kEscapesOffset = 88;

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// A supplementary descriptor whose escape sequences name one of the three UCS-2 levels of Joliet.
bool IsJolietDescriptor(const uint8_t* block) {
    if (block[0] != kSupplementaryType || memcmp(block + 1, "CD001", 5) != 0) return false;
    const uint8_t* escapes = block + kEscapesOffset;
    return escapes[0] == '%' && escapes[1] == '/' && (escapes[2] == '@' || escapes[2] == 'C' || escapes[2] == 'E');
}

}  // namespace

JolietVolumeId::JolietVolumeId(const std::string& label) {
    std::u16string units = WideFromNarrow(label);
    bool outsideBasicPlane = false;
    for (char16_t unit : units) outsideBasicPlane = outsideBasicPlane || IsSurrogate(unit);
    if (!outsideBasicPlane) return;
    // Big-endian units, padded with spaces as libisofs pads the identifier.
    for (size_t i = 0; i < kIdentifierBytes / 2; ++i) {
        char16_t unit = i < units.size() ? units[i] : u' ';
        field_ += static_cast<char>(unit >> 8);
        field_ += static_cast<char>(unit & 0xFF);
    }
}

void JolietVolumeId::Patch(uint64_t offset, uint8_t* buffer, size_t count) const {
    if (field_.empty()) return;
    for (uint64_t block = kFirstDescriptorBlock; block <= kLastDescriptorBlock; ++block) {
        const uint64_t start = block * kBlockSize;
        if (start + kBlockSize > offset + count) return;
        if (start < offset) continue;
        uint8_t* descriptor = buffer + (start - offset);
        if (descriptor[0] == kTerminatorType) return;
        if (IsJolietDescriptor(descriptor)) memcpy(descriptor + kIdentifierOffset, field_.data(), kIdentifierBytes);
    }
}
