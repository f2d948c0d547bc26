// The Joliet volume label as the disc carries it. libisofs writes the Joliet volume identifier in
// UCS-2, so a character outside the basic plane (an emoji) becomes '_' there, although names keep
// such characters as UTF-16 surrogate pairs. A label holding one is written into the Joliet volume
// descriptor the same way as the image passes on its way to the recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class JolietVolumeId {
public:
    JolietVolumeId() = default;
    // `label` is already cut to what Joliet holds, without splitting a surrogate pair.
    explicit JolietVolumeId(const std::string& label);

    // Rewrites the identifier in a Joliet volume descriptor that lies whole in `buffer`, which holds
    // the image's bytes from `offset` on; other bytes stay as they are.
    void Patch(uint64_t offset, uint8_t* buffer, size_t count) const;

private:
    std::string field_;  // the 32 bytes of the identifier; empty when libisofs's own are right
};
