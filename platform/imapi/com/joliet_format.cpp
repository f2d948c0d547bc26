/*
 * Answers a program's calls on the Joliet format by passing them on to the session shared with the
 * disc master. CheckUsable gates this work: the master must be opened and Joliet active, or the
 * call fails before changing anything. Block counts come from MeasureDisc, which queries the
 * active recorder's medium afresh at each call, while data goes to the staged tree and properties
 * go to the Joliet settings.
 */
#include "platform/imapi/com/joliet_format.h"

#include <windows.h>

namespace {

constexpr LONG kBlockSize = 2048;

// Disc figures are 64-bit but the interface reports a LONG, so a larger value stops at 0x7FFFFFFF
// instead of turning negative.
LONG ClampToLong(int64_t value) {
    if (value < 0) return 0;
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(value);
}

}  // namespace

CJolietDiscMaster* CJolietDiscMaster::Create(std::shared_ptr<MasteringSession> session) {
    CJolietDiscMaster* format = new CJolietDiscMaster(std::move(session));
    format->AddRef();
    return format;
}

HRESULT CJolietDiscMaster::CheckUsable() const {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    if (!session_->jolietActive) return IMAPI_E_WRONGFORMAT;
    return S_OK;
}

HRESULT CJolietDiscMaster::MeasureDisc(int64_t* writable, int64_t* capacity) {
    *writable = 0;
    *capacity = 0;
    HRESULT hr = CheckUsable();
    if (FAILED(hr)) return hr;
    if (!session_->activeRecorder) return IMAPI_E_NOACTIVERECORDER;
    MediaState media;
    hr = session_->activeRecorder->device()->QueryMedia(&media);
    if (FAILED(hr)) return hr;
    // A medium that is not writable counts as having no free blocks. With 1000 free and 300
    // staged, 700 stay writable; with more staged than free, the result stops at 0.
    int64_t free = (media.flags & MEDIA_WRITABLE) ? media.freeBlocks : 0;
    *writable = free > 0 ? free - session_->staged.EstimatedBlocks() : 0;
    if (*writable < 0) *writable = 0;
    *capacity = media.capacityBlocks;
    return S_OK;
}

HRESULT CJolietDiscMaster::GetTotalDataBlocks(LONG* blocks) {
    if (!blocks) return E_POINTER;
    int64_t writable = 0, capacity = 0;
    HRESULT hr = MeasureDisc(&writable, &capacity);
    *blocks = ClampToLong(writable);
    return hr;
}

HRESULT CJolietDiscMaster::GetUsedDataBlocks(LONG* blocks) {
    if (!blocks) return E_POINTER;
    int64_t writable = 0, capacity = 0;
    // Staged data already counts as used: a capacity of 5000 with 700 still writable gives 4300.
    HRESULT hr = MeasureDisc(&writable, &capacity);
    *blocks = SUCCEEDED(hr) ? ClampToLong(capacity - writable) : 0;
    return hr;
}

HRESULT CJolietDiscMaster::GetDataBlockSize(LONG* bytes) {
    if (!bytes) return E_POINTER;
    HRESULT hr = CheckUsable();
    *bytes = SUCCEEDED(hr) ? kBlockSize : 0;
    return hr;
}

HRESULT CJolietDiscMaster::AddData(IStorage* storage, LONG fileOverwrite) {
    HRESULT hr = CheckUsable();
    if (FAILED(hr)) return hr;
    if (!storage) return E_POINTER;
    return session_->staged.Add(storage, fileOverwrite != 0, session_->sinks);
}

HRESULT CJolietDiscMaster::GetJolietProperties(IPropertyStorage** properties) {
    if (!properties) return E_POINTER;
    *properties = nullptr;
    HRESULT hr = CheckUsable();
    if (FAILED(hr)) return hr;
    return session_->joliet.Export(properties);
}

HRESULT CJolietDiscMaster::SetJolietProperties(IPropertyStorage* properties) {
    HRESULT hr = CheckUsable();
    if (FAILED(hr)) return hr;
    return session_->joliet.Import(properties);
}
