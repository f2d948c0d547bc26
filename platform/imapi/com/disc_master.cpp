/*
 * Guards and changes the state of one mastering session, which is also handed to the Joliet format
 * object. A caller opens the master, activates the Joliet format, picks an enumerated recorder and
 * then records, at which point the session goes to RecordStagedImage. Until Open has run the other
 * interface methods here refuse to work, and Close returns to that state, so the master can be
 * opened again.
 */
#include "platform/imapi/com/disc_master.h"

#include <windows.h>

#include "platform/imapi/com/recorder_enumerator.h"
#include "platform/imapi/com/recorder_list.h"

CDiscMaster* CDiscMaster::Create(RecorderLister recorders) {
    CDiscMaster* master = new CDiscMaster(std::move(recorders));
    master->AddRef();
    return master;
}

CDiscMaster::CDiscMaster(RecorderLister recorders)
    : recorders_(std::move(recorders)), session_(std::make_shared<MasteringSession>()) {}

CDiscMaster::~CDiscMaster() {
    // Only the Joliet object needs a release by hand; the session is a shared_ptr and goes with
    // its last owner.
    if (joliet_) joliet_->Release();
}

HRESULT CDiscMaster::Open() {
    if (session_->opened) return IMAPI_E_ALREADYOPEN;
    session_->opened = true;
    return S_OK;
}

HRESULT CDiscMaster::GetActiveDiscMasterFormat(LPIID format) {
    if (!format) return E_POINTER;
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    // The flag decides, not joliet_: the object stays after Close, while the flag is reset.
    if (!session_->jolietActive) return IMAPI_E_NOACTIVEFORMAT;
    *format = IID_IJolietDiscMaster;
    return S_OK;
}

HRESULT CDiscMaster::SetActiveDiscMasterFormat(REFIID format, void** formatObject) {
    if (!formatObject) return E_POINTER;
    *formatObject = nullptr;
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    // Only data discs are made; an audio format is not offered.
    if (format != IID_IJolietDiscMaster) return format == IID_IRedbookDiscMaster ? E_NOTIMPL : E_NOINTERFACE;
    // Created once and kept until the destructor, so a later activation, even after Close and a
    // new Open, hands out the same object.
    if (!joliet_) joliet_ = CJolietDiscMaster::Create(session_);
    session_->jolietActive = true;
    // The caller gets a reference of its own, beside the one kept in joliet_.
    return joliet_->QueryInterface(IID_IJolietDiscMaster, formatObject);
}

HRESULT CDiscMaster::EnumDiscRecorders(IEnumDiscRecorders** recorders) {
    if (!recorders) return E_POINTER;
    *recorders = nullptr;
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    std::vector<CDiscRecorder*> objects;
    // The lister runs on each call and new recorder objects are made from its devices; the one
    // reference each starts with goes to the enumerator along with the list.
    for (auto& device : recorders_()) objects.push_back(CDiscRecorder::Create(device));
    *recorders = CEnumDiscRecorders::Create(std::move(objects));
    return S_OK;
}

HRESULT CDiscMaster::GetActiveDiscRecorder(IDiscRecorder** recorder) {
    if (!recorder) return E_POINTER;
    *recorder = nullptr;
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    if (!session_->activeRecorder) return IMAPI_E_NOACTIVERECORDER;
    // The caller gets its own reference and must release it; the session's hold on the recorder
    // does not change.
    session_->activeRecorder->AddRef();
    *recorder = session_->activeRecorder;
    return S_OK;
}

HRESULT CDiscMaster::SetActiveDiscRecorder(IDiscRecorder* recorder) {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    if (!recorder) return E_POINTER;
    CDiscRecorder* ours = CDiscRecorder::FromInterface(recorder);
    if (!ours) return E_INVALIDARG;  // a recorder this engine did not enumerate
    // The reference that FromInterface added is not released here: it goes to the session together
    // with the pointer.
    session_->SetActiveRecorder(ours);
    return S_OK;
}

HRESULT CDiscMaster::ClearFormatContent() {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    // Drops the staged content only; the active format, the recorder and the progress sinks stay
    // as they are.
    session_->staged.Clear();
    return S_OK;
}

HRESULT CDiscMaster::ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    return session_->sinks.Advise(events, cookie);
}

HRESULT CDiscMaster::ProgressUnadvise(UINT_PTR cookie) {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    return session_->sinks.Unadvise(cookie);
}

HRESULT CDiscMaster::RecordDisc(boolean simulate, boolean ejectAfterBurn) {
    // The checks follow the order of the set-up calls, so the code returned tells the first step
    // that was left out.
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    if (!session_->jolietActive) return IMAPI_E_NOACTIVEFORMAT;
    if (!session_->activeRecorder) return IMAPI_E_NOACTIVERECORDER;
    return RecordStagedImage(*session_, simulate != 0, ejectAfterBurn != 0);
}

HRESULT CDiscMaster::Close() {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    // Closing gives everything back: staged content, the stash, the recorder and the sinks.
    session_->opened = false;
    session_->jolietActive = false;
    session_->verifyAfterRecording = false;
    session_->staged.Clear();
    session_->SetActiveRecorder(nullptr);
    session_->sinks.UnadviseAll();
    return S_OK;
}

HRESULT CDiscMaster::SetVerifyAfterRecording(boolean verify) {
    if (!session_->opened) return IMAPI_E_NOTOPENED;
    // Only stores the wish. Close resets it to false, so it has to be made again after a new Open.
    session_->verifyAfterRecording = verify != 0;
    return S_OK;
}
