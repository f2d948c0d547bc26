// The Joliet format's settings and their property bag: VolumeName, PlaceBootImageOnDisc,
// BootImagePlatform, BootImageEmulationType and the writable BootImage stream.
#pragma once

#include <objbase.h>

#include "platform/imapi/iso/disc_layout.h"

// The longest Joliet volume name, in UTF-16 units.
constexpr size_t kMaxVolumeNameUnits = 16;

class JolietSettings {
public:
    JolietSettings();
    ~JolietSettings();
    JolietSettings(const JolietSettings&) = delete;
    JolietSettings& operator=(const JolietSettings&) = delete;

    // A new bag holding the current values; its BootImage is the stream that receives the image.
    HRESULT Export(IPropertyStorage** bag);
    // Takes the values of a bag handed back. A boot request whose image is empty or does not fit
    // its floppy type is refused (IMAPI_E_INVALIDIMAGE) and changes nothing.
    HRESULT Import(IPropertyStorage* bag);

    const DiscLayout& layout() const { return layout_; }

private:
    DiscLayout layout_;
    IStream* bootStream_ = nullptr;  // one reference
};

// The name cut to what a Joliet volume name holds, with a diagnostic when it had to be cut.
std::string FitVolumeName(const std::string& name);
