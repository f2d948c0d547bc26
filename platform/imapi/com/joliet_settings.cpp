/*
 * Keeps the settings that shape a Joliet disc and exchanges them with the program through a
 * property bag. Export writes the current values and the boot stream into a new bag; the program
 * edits it, fills the stream and hands the bag to Import. Import builds a complete candidate
 * layout, reads and checks the boot image, and only then replaces the layout and stream together,
 * so a refused bag leaves both settings as they were.
 */
#include "platform/imapi/com/joliet_settings.h"

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/com/memory_stream.h"
#include "platform/imapi/com/property_values.h"
#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

namespace {

const OLECHAR kVolumeName[] = u"VolumeName";
const OLECHAR kPlaceBoot[] = u"PlaceBootImageOnDisc";
const OLECHAR kBootPlatform[] = u"BootImagePlatform";
const OLECHAR kBootEmulation[] = u"BootImageEmulationType";
const OLECHAR kBootImage[] = u"BootImage";

// Reads a whole stream from its start.
HRESULT ReadWholeStream(IStream* stream, std::string* bytes) {
    bytes->clear();
    LARGE_INTEGER start;
    start.QuadPart = 0;
    // Writing the image leaves a stream's position behind the last byte, so reading without this
    // seek would find nothing.
    HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        hr = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(hr)) return hr;
        // Only a read of zero bytes ends the loop. A short read may return S_FALSE, which is not a
        // failure, and its bytes are kept.
        if (read == 0) return S_OK;
        bytes->append(buffer, read);
        // Checked after each chunk, so a stream of the program's own that never ends costs at most
        // the limit plus one buffer of memory.
        if (bytes->size() > kMaxBootImageBytes) {
            ReportDiagnostic("boot image", "larger than the " + std::to_string(kMaxBootImageBytes >> 20) +
                                               " MiB the engine takes");
            return IMAPI_E_INVALIDIMAGE;
        }
    }
}

// A missing value is no error: the result is S_OK with given false, and number must then be
// ignored. A value that is present but not integer-like gives E_INVALIDARG.
HRESULT ReadInteger(IPropertyStorage* bag, const OLECHAR* name, long long* number, bool* given) {
    PROPVARIANT value;
    HRESULT hr = ReadNamedValue(bag, name, &value);
    if (FAILED(hr)) return hr;
    *given = IntegerOf(value, number);
    bool wrongType = value.vt != VT_EMPTY && !*given;
    PropVariantClear(&value);
    return wrongType ? E_INVALIDARG : S_OK;
}

HRESULT ReadVolumeName(IPropertyStorage* bag, std::string* name) {
    PROPVARIANT value;
    HRESULT hr = ReadNamedValue(bag, kVolumeName, &value);
    if (FAILED(hr)) return hr;
    // A bag without a name leaves the caller's string untouched, so Import keeps the current
    // label.
    if (value.vt == VT_BSTR || value.vt == VT_LPWSTR)
        *name = NarrowFromWide(value.vt == VT_BSTR ? value.bstrVal : value.pwszVal);
    else if (value.vt != VT_EMPTY)
        hr = E_INVALIDARG;
    PropVariantClear(&value);
    return hr;
}

// The stream the bag names as BootImage (with a reference), or nullptr.
IStream* ReadBootStream(IPropertyStorage* bag) {
    PROPVARIANT value;
    if (FAILED(ReadNamedValue(bag, kBootImage, &value))) return nullptr;
    IStream* stream = nullptr;
    if ((value.vt == VT_STREAM || value.vt == VT_UNKNOWN) && value.punkVal)
        value.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream));
    // QueryInterface added a reference for the caller, so the stream outlives the clearing of the
    // value that named it.
    PropVariantClear(&value);
    return stream;
}

HRESULT CheckBootImage(const DiscLayout& layout) {
    if (!layout.bootable) return S_OK;
    const FloppyKind* emulated = FloppyOfEmulation(layout.bootEmulation);
    // A missing floppy kind is accepted only for no emulation. The expected size below is then 0,
    // and an image of any size but empty passes.
    if (layout.bootEmulation != kBootNoEmulation && !emulated) {
        ReportDiagnostic("boot image", "emulation type " + std::to_string(layout.bootEmulation) + " is not supported");
        return IMAPI_E_INVALIDIMAGE;
    }
    if (layout.bootImage.empty()) {
        ReportDiagnostic("boot image", "the boot image is empty");
        return IMAPI_E_INVALIDIMAGE;
    }
    const uint64_t floppy = emulated ? emulated->imageBytes : 0;
    if (floppy && layout.bootImage.size() != floppy) {
        ReportDiagnostic("boot image", "an image of " + std::to_string(layout.bootImage.size()) +
                                           " bytes is not a floppy of emulation type " +
                                           std::to_string(layout.bootEmulation) + " (" + std::to_string(floppy) +
                                           " bytes)");
        return IMAPI_E_INVALIDIMAGE;
    }
    return S_OK;
}

}  // namespace

std::string FitVolumeName(const std::string& name) {
    const std::u16string wide = WideFromNarrow(name);
    const std::u16string kept = FitJolietLabel(wide);
    const std::string fitted = NarrowFromWide(kept.c_str());
    // A name that was empty from the start passes silently; this message is for one that had
    // characters and lost them all.
    if (kept.empty() && !wide.empty())
        ReportDiagnostic("volume label \"" + name + "\"",
                         "blank once its spaces are dropped (a disc pads its label with spaces); the disc has no "
                         "label");
    else if (wide.size() > kJolietLabelUnits)
        ReportDiagnostic("volume label \"" + name + "\"",
                         "longer than Joliet holds (" + std::to_string(kJolietLabelUnits) +
                             " UTF-16 units; a character outside the basic plane, such as an emoji, takes two); the "
                             "disc is labelled \"" + fitted + "\"");
    return fitted;
}

JolietSettings::JolietSettings() { bootStream_ = CMemoryStream::Create(); }

JolietSettings::~JolietSettings() {
    if (bootStream_) bootStream_->Release();
}

HRESULT JolietSettings::Export(IPropertyStorage** bag) {
    return CreateFilledBag(
        [this](IPropertyStorage* created) {
            // Each write runs only if those before it succeeded, so the first failure is what
            // CreateFilledBag sees when it drops the bag.
            HRESULT hr = WriteText(created, kVolumeName, WideFromNarrow(layout_.volumeName));
            if (SUCCEEDED(hr)) hr = WriteBool(created, kPlaceBoot, layout_.bootable);
            if (SUCCEEDED(hr)) hr = WriteByte(created, kBootPlatform, layout_.bootPlatform);
            if (SUCCEEDED(hr)) hr = WriteByte(created, kBootEmulation, layout_.bootEmulation);
            if (SUCCEEDED(hr)) hr = WriteStream(created, kBootImage, bootStream_);
            return hr;
        },
        bag);
}

HRESULT JolietSettings::Import(IPropertyStorage* bag) {
    if (!bag) return E_POINTER;
    // All changes go into this copy, so every early return below leaves the current settings
    // intact.
    DiscLayout next = layout_;
    HRESULT hr = ReadVolumeName(bag, &next.volumeName);
    long long number = 0;
    bool given = false;
    if (SUCCEEDED(hr)) hr = ReadInteger(bag, kPlaceBoot, &number, &given);
    if (SUCCEEDED(hr) && given) next.bootable = number != 0;
    if (SUCCEEDED(hr)) hr = ReadInteger(bag, kBootPlatform, &number, &given);
    if (SUCCEEDED(hr) && given) next.bootPlatform = static_cast<uint8_t>(number);
    if (SUCCEEDED(hr)) hr = ReadInteger(bag, kBootEmulation, &number, &given);
    if (SUCCEEDED(hr) && given) next.bootEmulation = static_cast<uint8_t>(number);
    if (FAILED(hr)) return hr;
    IStream* stream = ReadBootStream(bag);
    // Without a usable stream in the bag, the one already held is read again. The extra reference
    // lets both cases share the same release and hand-over below.
    if (!stream) {
        stream = bootStream_;
        stream->AddRef();
    }
    next.bootImage.clear();
    // The image is read only when booting is asked for. Otherwise it stays empty, but the stream
    // is still kept, so a later Import that turns booting on can read it.
    if (next.bootable) hr = ReadWholeStream(stream, &next.bootImage);
    if (SUCCEEDED(hr)) hr = CheckBootImage(next);
    if (FAILED(hr)) {
        stream->Release();
        // A stream that fails to seek or read is also reported as an invalid image, whatever its
        // own error was.
        return hr == IMAPI_E_INVALIDIMAGE ? hr : IMAPI_E_INVALIDIMAGE;
    }
    next.volumeName = FitVolumeName(next.volumeName);
    layout_ = next;
    // If the held stream was reused, this balances the AddRef above; otherwise it gives up the old
    // stream.
    bootStream_->Release();
    bootStream_ = stream;
    return S_OK;
}
