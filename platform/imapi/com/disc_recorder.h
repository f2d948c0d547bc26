// The IDiscRecorder COM object over one RecorderDevice.
#pragma once

#include <atomic>
#include <memory>

#include <imapi.h>

#include "platform/com_object.h"
#include "platform/imapi/recorder_device.h"

// Private to the engine: asking a recorder for it tells whether the recorder is one of ours.
extern const IID IID_CDiscRecorder;

class CDiscRecorder : public ComObject<ComInterface<IDiscRecorder, IID_IDiscRecorder, IID_CDiscRecorder>> {
public:
    // A new recorder object with one reference.
    static CDiscRecorder* Create(std::shared_ptr<RecorderDevice> device);
    // The engine's own object behind an IDiscRecorder (with a reference added), or nullptr for a
    // recorder that is not the engine's.
    static CDiscRecorder* FromInterface(IDiscRecorder* recorder);

    const std::shared_ptr<RecorderDevice>& device() const { return device_; }
    bool IsOpen() const { return open_; }
    void SetBurning(bool burning) { burning_ = burning; }

    HRESULT Init(BYTE*, ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT GetRecorderGUID(BYTE*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetRecorderType(LONG* type) override;
    HRESULT GetDisplayNames(BSTR* vendor, BSTR* product, BSTR* revision) override;
    HRESULT GetBasePnPID(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetPath(BSTR* path) override;
    HRESULT GetRecorderProperties(IPropertyStorage** properties) override;
    HRESULT SetRecorderProperties(IPropertyStorage* properties) override;
    HRESULT GetRecorderState(ULONG* state) override;
    HRESULT OpenExclusive() override;
    HRESULT QueryMediaType(LONG* type, LONG* flags) override;
    HRESULT QueryMediaInfo(BYTE* sessions, BYTE* lastTrack, ULONG* startAddress, ULONG* nextWritable,
                           ULONG* freeBlocks) override;
    HRESULT Eject() override;
    HRESULT Erase(boolean fullErase) override;
    HRESULT Close() override;

private:
    explicit CDiscRecorder(std::shared_ptr<RecorderDevice> device);
    virtual ~CDiscRecorder();

    std::shared_ptr<RecorderDevice> device_;
    bool open_ = false;
    bool burning_ = false;
    LONG writeSpeed_ = 0;
};
