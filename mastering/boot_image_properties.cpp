// The boot image step: El Torito properties of the Joliet format, and the image in its stream.
#include <windows.h>

#include "mastering/boot_image.h"
#include "mastering/disc_properties.h"
#include "mastering/load_boot_image.h"
#include "mastering/failure_reporting.h"
#include "records/options.h"

namespace {

constexpr PROPID kFirstNewPropertyId = 2;
constexpr BYTE kPlatform80x86 = 0;

// The names read, in this order; the first four are written back, the fifth is the image's stream.
const LPCWSTR kBootPropertyNames[] = {WSTR("VolumeName"), WSTR("PlaceBootImageOnDisc"),
                                      WSTR("BootImagePlatform"), WSTR("BootImageEmulationType"),
                                      WSTR("BootImage")};
constexpr ULONG kBootPropertyCount = 5;
constexpr ULONG kWrittenPropertyCount = 4;
constexpr ULONG kBootImageIndex = 4;

void NameBootProperties(PROPSPEC specs[kBootPropertyCount]) {
    for (ULONG i = 0; i < kBootPropertyCount; ++i) {
        specs[i].ulKind = PRSPEC_LPWSTR;
        specs[i].lpwstr = const_cast<LPOLESTR>(kBootPropertyNames[i]);
    }
}

// The stream the format offers for the image: only an interface value can be one. Any other value
// (an empty one included) leaves the image unloaded, and the format then refuses the boot request.
IStream* BootStreamOf(const PROPVARIANT& value) {
    if (value.vt == VT_STREAM) return value.pStream;
    IStream* stream = nullptr;
    if (value.vt == VT_UNKNOWN && value.punkVal)
        value.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream));
    if (stream) stream->Release();  // the variant keeps its own reference until it is freed
    return stream;
}

// Replaces what ReadMultiple delivered for the first four names with the values to write.
void FillBootValues(PROPVARIANT values[kBootPropertyCount], BYTE emulationType) {
    for (ULONG i = 0; i < kWrittenPropertyCount; ++i) PropVariantClear(&values[i]);
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocString(WSTR("Volume"));
    values[1].vt = VT_BOOL;
    values[1].boolVal = VARIANT_TRUE;
    values[2].vt = VT_UI1;
    values[2].bVal = kPlatform80x86;
    values[3].vt = VT_UI1;
    values[3].bVal = emulationType;
}

// Reading the bag and its values must work before anything can be written to it; a failure there
// ends the run like the hand-back does, rather than burning a disc that was meant to boot.
IPropertyStorage* ReadBootBag(IJolietDiscMaster* joliet) {
    IPropertyStorage* bag = nullptr;
    HRESULT result = joliet->GetJolietProperties(&bag);
    if (SUCCEEDED(result) && bag == nullptr) result = E_POINTER;
    ExitOnFailure(result);
    return bag;
}

}  // namespace

void SetBootImageProperties(IJolietDiscMaster* joliet, const char* path) {
    IPropertyStorage* bag = ReadBootBag(joliet);
    PROPSPEC specs[kBootPropertyCount] = {};
    PROPVARIANT values[kBootPropertyCount] = {};
    NameBootProperties(specs);
    ExitOnFailure(bag->ReadMultiple(kBootPropertyCount, specs, values));

    BYTE emulationType = DetectEmulationType(path);
    FillBootValues(values, emulationType);
    IStream* stream = BootStreamOf(values[kBootImageIndex]);
    // An image that cannot boot has been named with its reason; the format would refuse the
    // request anyway, so the run ends here with the format's code for an unusable image.
    if (stream && FAILED(LoadBootImage(path, stream, emulationType == kBootNoEmulation, FloppyOfEmulation(emulationType))))
        ExitOnFailure(IMAPI_E_INVALIDIMAGE);
    bag->WriteMultiple(kWrittenPropertyCount, specs, values, kFirstNewPropertyId);
    FreePropVariantArray(kBootPropertyCount, values);

    ExitOnFailure(joliet->SetJolietProperties(bag));
    bag->Release();
}
