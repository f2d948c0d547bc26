/*
 * Presents one recorder device through IDiscRecorder, keeping here whether it is open, whether it
 * is burning and the chosen write speed. Media queries and erasing need OpenExclusive first, while
 * names, path, properties, state and ejecting do not. The speed travels as a named property:
 * GetRecorderProperties fills a bag and SetRecorderProperties takes one back. FromInterface leads
 * from an interface pointer back to this class, which the disc master uses to accept a recorder.
 */
#include "platform/imapi/com/disc_recorder.h"

#include <windows.h>

#include "platform/imapi/com/property_values.h"
#include "platform/imapi/wide_text.h"

// The extern declaration in the header gives this constant external linkage; without it, a const
// at this level would be visible in this file alone.
const IID IID_CDiscRecorder = {0x5c1a9e31, 0x7d2b, 0x4f0e, {0x9a, 0x61, 0x2e, 0x84, 0x3b, 0xd0, 0x71, 0xc5}};

namespace {

const OLECHAR kWriteSpeed[] = u"WriteSpeed";
const OLECHAR kMaxWriteSpeed[] = u"MaxWriteSpeed";

HRESULT StoreBstr(const std::string& text, BSTR* out) {
    // A null pointer means the caller does not want this text and counts as success, so
    // GetDisplayNames can be asked for some of the names only.
    if (!out) return S_OK;
    *out = AllocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CDiscRecorder* CDiscRecorder::Create(std::shared_ptr<RecorderDevice> device) {
    CDiscRecorder* recorder = new CDiscRecorder(std::move(device));
    recorder->AddRef();
    return recorder;
}

CDiscRecorder* CDiscRecorder::FromInterface(IDiscRecorder* recorder) {
    void* object = nullptr;
    if (!recorder || FAILED(recorder->QueryInterface(IID_CDiscRecorder, &object))) return nullptr;
    // The cast goes through IDiscRecorder because that is the interface listed with
    // IID_CDiscRecorder; casting the void pointer straight to the class could give a wrong
    // address. The reference QueryInterface added passes to the caller.
    return static_cast<CDiscRecorder*>(static_cast<IDiscRecorder*>(object));
}

// device_ is declared before writeSpeed_ and so is set first. The speed has to be read through
// device_, as the parameter has been moved from by then.
CDiscRecorder::CDiscRecorder(std::shared_ptr<RecorderDevice> device)
    : device_(std::move(device)), writeSpeed_(device_->MaxWriteSpeed()) {}

CDiscRecorder::~CDiscRecorder() {
    // Keeps the device from staying open when the last reference goes without a Close.
    if (open_) device_->Close();
}

HRESULT CDiscRecorder::GetRecorderType(LONG* type) {
    if (!type) return E_POINTER;
    *type = device_->RecorderType();
    return S_OK;
}

HRESULT CDiscRecorder::GetDisplayNames(BSTR* vendor, BSTR* product, BSTR* revision) {
    std::string vendorText, productText, revisionText;
    device_->DisplayNames(&vendorText, &productText, &revisionText);
    HRESULT hr = StoreBstr(vendorText, vendor);
    if (SUCCEEDED(hr)) hr = StoreBstr(productText, product);
    if (SUCCEEDED(hr)) hr = StoreBstr(revisionText, revision);
    return hr;
}

HRESULT CDiscRecorder::GetPath(BSTR* path) {
    // Checked here because StoreBstr would take a null pointer as success.
    if (!path) return E_POINTER;
    return StoreBstr(device_->Path(), path);
}

HRESULT CDiscRecorder::GetRecorderProperties(IPropertyStorage** properties) {
    return CreateFilledBag(
        [this](IPropertyStorage* bag) {
            HRESULT hr = WriteLong(bag, kWriteSpeed, writeSpeed_);
            if (SUCCEEDED(hr)) hr = WriteLong(bag, kMaxWriteSpeed, device_->MaxWriteSpeed());
            return hr;
        },
        properties);
}

HRESULT CDiscRecorder::SetRecorderProperties(IPropertyStorage* properties) {
    if (!properties) return E_POINTER;
    PROPVARIANT value;
    HRESULT hr = ReadNamedValue(properties, kWriteSpeed, &value);
    if (FAILED(hr)) return hr;
    long long speed = 0;
    bool given = IntegerOf(value, &speed);
    // A bag without the value (VT_EMPTY) is accepted and changes nothing; a value that IntegerOf
    // cannot read is an error.
    bool wrongType = value.vt != VT_EMPTY && !given;
    // Cleared ahead of the returns below, since a value of an unexpected type may own memory.
    PropVariantClear(&value);
    if (wrongType) return E_INVALIDARG;
    if (!given || speed == writeSpeed_) return S_OK;
    hr = device_->SetWriteSpeed(static_cast<LONG>(speed));
    // Remembered only after the device took it, so the property keeps showing the last accepted
    // speed.
    if (SUCCEEDED(hr)) writeSpeed_ = static_cast<LONG>(speed);
    return hr;
}

HRESULT CDiscRecorder::GetRecorderState(ULONG* state) {
    // The state is made of separate bits, so a recorder can show as open and burning at once; 0
    // means neither.
    if (!state) return E_POINTER;
    *state = (open_ ? RECORDER_OPENED : 0) | (burning_ ? RECORDER_BURNING : 0);
    return S_OK;
}

HRESULT CDiscRecorder::OpenExclusive() {
    // Opens do not nest: a second one succeeds without reaching the device, and a single Close
    // ends it.
    if (open_) return S_OK;
    HRESULT hr = device_->Open();
    if (SUCCEEDED(hr)) open_ = true;
    return hr;
}

HRESULT CDiscRecorder::QueryMediaType(LONG* type, LONG* flags) {
    if (!type || !flags) return E_POINTER;
    if (!open_) return IMAPI_E_NOTOPENED;
    MediaState media;
    HRESULT hr = device_->QueryMedia(&media);
    // On failure neither output is written.
    if (FAILED(hr)) return hr;
    *type = media.type;
    *flags = media.flags;
    return S_OK;
}

HRESULT CDiscRecorder::QueryMediaInfo(BYTE* sessions, BYTE* lastTrack, ULONG* startAddress, ULONG* nextWritable,
                                      ULONG* freeBlocks) {
    if (!open_) return IMAPI_E_NOTOPENED;
    MediaState media;
    HRESULT hr = device_->QueryMedia(&media);
    if (FAILED(hr)) return hr;
    // A zero type together with zero flags stands for an empty drive.
    if (media.type == 0 && media.flags == 0) return IMAPI_E_MEDIUM_NOTPRESENT;
    bool blank = (media.flags & MEDIA_BLANK) != 0;
    // With 1,000 blocks in all and 400 free, used is 600, which is reported as the next writable
    // address; a blank disc reports 0 instead.
    ULONG used = static_cast<ULONG>(media.capacityBlocks - media.freeBlocks);
    // Each output is optional here, unlike in QueryMediaType, where both are required.
    if (sessions) *sessions = blank ? 0 : 1;
    if (lastTrack) *lastTrack = blank ? 0 : 1;
    if (startAddress) *startAddress = 0;
    if (nextWritable) *nextWritable = blank ? 0 : used;
    if (freeBlocks) *freeBlocks = static_cast<ULONG>(media.freeBlocks);
    return S_OK;
}

HRESULT CDiscRecorder::Eject() { return device_->Eject(); }

HRESULT CDiscRecorder::Erase(boolean fullErase) {
    if (!open_) return IMAPI_E_NOTOPENED;
    return device_->Erase(fullErase != 0);
}

HRESULT CDiscRecorder::Close() {
    if (!open_) return S_OK;
    // Cleared before the call, so even if the device reports a failure the recorder counts as
    // closed and the destructor does not close it again.
    open_ = false;
    return device_->Close();
}
