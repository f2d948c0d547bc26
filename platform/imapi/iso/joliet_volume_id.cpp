/*
 * Encodes the label once, at construction, and then overwrites the identifier in passing buffers
 * that hold a descriptor; with an empty field, Patch does nothing.
 */
#include "platform/imapi/iso/joliet_volume_id.h"

#include <algorithm>
#include <cstring>

#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

JolietVolumeId::JolietVolumeId(const std::string& label) {
    const std::u16string units = WideFromNarrow(label);
    if (std::any_of(units.begin(), units.end(), IsSurrogate)) field_ = EncodeJolietLabel(units);
}

void JolietVolumeId::Patch(uint64_t offset, uint8_t* buffer, size_t count) const {
    if (field_.empty()) return;
    for (uint64_t block = kFirstDescriptorBlock; block < kFirstDescriptorBlock + kDescriptorBlocksSearched; ++block) {
        const uint64_t start = block * kDescriptorBlockBytes;
        // Blocks ascend, so the first one that ends past the buffer ends the search; one cut by
        // the buffer's start is only skipped, since later ones may still lie whole in it.
        if (start + kDescriptorBlockBytes > offset + count) return;
        if (start < offset) continue;
        uint8_t* descriptor = buffer + (start - offset);
        if (descriptor[0] == kTerminatorDescriptor) return;
        if (IsJolietDescriptor(descriptor))
            memcpy(descriptor + kVolumeIdentifierOffset, field_.data(), kJolietLabelBytes);
    }
}
