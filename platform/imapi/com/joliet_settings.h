// The Joliet format's settings and their property bag: VolumeName, PlaceBootImageOnDisc,
// BootImagePlatform, BootImageEmulationType and the writable BootImage stream.
#pragma once

#include <objbase.h>

#include "platform/imapi/iso/disc_layout.h"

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

// The name as a Joliet volume name keeps it (joliet_rules.h), with a diagnostic when it had to be
// cut or nothing of it is left.
std::string FitVolumeName(const std::string& name);
