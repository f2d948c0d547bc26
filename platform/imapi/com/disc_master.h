// IDiscMaster: the engine's disc master, the object CLSID_MSDiscMasterObj creates.
#pragma once

#include <memory>

#include <imapi.h>

#include "platform/com_object.h"
#include "platform/disc_verification.h"
#include "platform/imapi/com/joliet_format.h"
#include "platform/imapi/com/mastering_session.h"
#include "platform/imapi/com/recorder_list.h"

// One object answers for both interfaces, so a client holding IDiscMaster can query it for
// IDiscVerification. The open flag, active format, recorder, staged content and sinks are in the
// shared session, not in this class.
class CDiscMaster : public ComObject<ComInterface<IDiscMaster, IID_IDiscMaster>,
                                     ComInterface<IDiscVerification, IID_IDiscVerification>> {
public:
    // A new disc master with one reference, which enumerates the recorders `recorders` lists.
    static CDiscMaster* Create(RecorderLister recorders);

    HRESULT Open() override;
    // Not offered; a client names the format it wants in SetActiveDiscMasterFormat instead.
    HRESULT EnumDiscMasterFormats(IEnumDiscMasterFormats**) override { return E_NOTIMPL; }
    HRESULT GetActiveDiscMasterFormat(LPIID format) override;
    HRESULT SetActiveDiscMasterFormat(REFIID format, void** formatObject) override;
    HRESULT EnumDiscRecorders(IEnumDiscRecorders** recorders) override;
    HRESULT GetActiveDiscRecorder(IDiscRecorder** recorder) override;
    // Accepts only this engine's own recorder objects; a foreign one gets E_INVALIDARG.
    HRESULT SetActiveDiscRecorder(IDiscRecorder* recorder) override;
    HRESULT ClearFormatContent() override;
    HRESULT ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) override;
    HRESULT ProgressUnadvise(UINT_PTR cookie) override;
    // Needs an open master, an active format and an active recorder, checked in that order.
    HRESULT RecordDisc(boolean simulate, boolean ejectAfterBurn) override;
    HRESULT Close() override;

    // IDiscVerification
    HRESULT SetVerifyAfterRecording(boolean verify) override;

private:
    // Private, so that outside code has to use Create and gets an object that already holds a
    // reference.
    explicit CDiscMaster(RecorderLister recorders);
    virtual ~CDiscMaster();

    // Called again by each EnumDiscRecorders; its result is not cached here.
    RecorderLister recorders_;
    // Also handed to the Joliet object, so that both work on the same state.
    std::shared_ptr<MasteringSession> session_;
    CJolietDiscMaster* joliet_ = nullptr;  // one reference, made on first activation
};
