// IJolietDiscMaster: the Joliet format of one disc master.
#pragma once

#include <memory>

#include <imapi.h>

#include "platform/com_object.h"
#include "platform/imapi/com/mastering_session.h"

class CJolietDiscMaster : public ComObject<ComInterface<IJolietDiscMaster, IID_IJolietDiscMaster>> {
public:
    // A new format object with one reference.
    static CJolietDiscMaster* Create(std::shared_ptr<MasteringSession> session);

    HRESULT GetTotalDataBlocks(LONG* blocks) override;
    HRESULT GetUsedDataBlocks(LONG* blocks) override;
    HRESULT GetDataBlockSize(LONG* bytes) override;
    HRESULT AddData(IStorage* storage, LONG fileOverwrite) override;
    HRESULT GetJolietProperties(IPropertyStorage** properties) override;
    HRESULT SetJolietProperties(IPropertyStorage* properties) override;

private:
    explicit CJolietDiscMaster(std::shared_ptr<MasteringSession> session) : session_(std::move(session)) {}
    virtual ~CJolietDiscMaster() = default;

    HRESULT CheckUsable() const;
    // Blocks still writable on the active recorder's medium after what is staged, and its capacity.
    HRESULT MeasureDisc(int64_t* writable, int64_t* capacity);

    std::shared_ptr<MasteringSession> session_;
};
