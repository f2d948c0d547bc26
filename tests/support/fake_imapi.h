// Recording fakes of the disc-mastering objects: disc master, Joliet format, recorder enumerator and
// recorders. Each answers chosen HRESULTs (FakeObject::results, by method name), runs chosen hooks,
// and logs every call, each Release with the count left, into one shared FakeCallLog.
//
// FakeImapi builds a whole system of them and registers its disc master under CLSID_MSDiscMasterObj,
// together with a scripted IMAPISERVICE and a Sleep that does not wait.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <imapi.h>

#include "support/fake_call_log.h"
#include "support/fake_object.h"
#include "support/fake_property_bag.h"
#include "support/scripted_service.h"

class FakeRecorder : public FakeComObject<ComInterface<IDiscRecorder, IID_IDiscRecorder>> {
public:
    // name is used in the log ("Recorder e"), path is what GetPath answers.
    FakeRecorder(const std::string& name, const std::string& path, std::shared_ptr<FakeCallLog> log);
    ~FakeRecorder() override;

    std::string path;
    std::string vendor = "Vendor", product = "Product", revision = "1.0";
    bool nullDisplayNames = false;  // GetDisplayNames succeeds with three null BSTRs
    LONG recorderType = RECORDER_CDRW;
    LONG mediaType = MEDIA_CDDA_CDROM;
    LONG mediaFlags = MEDIA_WRITABLE | MEDIA_BLANK;
    FakePropertyBag* properties;  // the recorder's bag, "MaxWriteSpeed" preset to 16

    HRESULT Init(BYTE*, ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT GetRecorderGUID(BYTE*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetRecorderType(LONG* type) override;
    HRESULT GetDisplayNames(BSTR* vendorName, BSTR* productName, BSTR* revisionName) override;
    HRESULT GetBasePnPID(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetPath(BSTR* devicePath) override;
    HRESULT GetRecorderProperties(IPropertyStorage** bag) override;
    HRESULT SetRecorderProperties(IPropertyStorage* bag) override;
    HRESULT GetRecorderState(ULONG*) override { return E_NOTIMPL; }
    HRESULT OpenExclusive() override { return Call("OpenExclusive"); }
    HRESULT QueryMediaType(LONG* type, LONG* flags) override;
    HRESULT QueryMediaInfo(BYTE*, BYTE*, ULONG*, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT Eject() override { return Call("Eject"); }
    HRESULT Erase(boolean fullErase) override { return Call("Erase", std::to_string(fullErase)); }
    HRESULT Close() override { return Call("Close"); }
};

class FakeRecorderEnumerator : public FakeComObject<ComInterface<IEnumDiscRecorders, IID_IEnumDiscRecorders>> {
public:
    using FakeComObject::FakeComObject;
    ~FakeRecorderEnumerator() override;

    std::vector<FakeRecorder*> recorders;  // one reference each, the enumerator's
    size_t position = 0;

    // Delivers the next recorder with S_OK; S_FALSE at the end; a chosen "Next" result delivers nothing.
    HRESULT Next(ULONG count, IDiscRecorder** delivered, ULONG* fetched) override;
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override;
    HRESULT Clone(IEnumDiscRecorders**) override { return E_NOTIMPL; }
};

class FakeJolietFormat : public FakeComObject<ComInterface<IJolietDiscMaster, IID_IJolietDiscMaster>> {
public:
    explicit FakeJolietFormat(std::shared_ptr<FakeCallLog> log);
    ~FakeJolietFormat() override;

    LONG totalBlocks = 359000, usedBlocks = 1000, blockSize = 2048;
    // The Joliet bag; "BootImage" is preset to bootStream (VT_STREAM).
    FakePropertyBag* properties;
    FakeStream* bootStream;
    // With a chosen failing "GetJolietProperties", still hand out the bag (as a careless server might).
    bool bagOnFailure = false;

    HRESULT GetTotalDataBlocks(LONG* blocks) override;
    HRESULT GetUsedDataBlocks(LONG* blocks) override;
    HRESULT GetDataBlockSize(LONG* bytes) override;
    // Logs the names the storage enumerates: "Joliet.AddData(a.txt,b;1)".
    HRESULT AddData(IStorage* storage, LONG fileOverwrite) override;
    HRESULT GetJolietProperties(IPropertyStorage** bag) override;
    HRESULT SetJolietProperties(IPropertyStorage* bag) override;
};

class FakeDiscMaster : public FakeComObject<ComInterface<IDiscMaster, IID_IDiscMaster>> {
public:
    FakeDiscMaster(FakeJolietFormat* joliet, FakeRecorderEnumerator* enumerator, std::shared_ptr<FakeCallLog> log);
    ~FakeDiscMaster() override;

    // The sink that ProgressAdvise registered (one reference held until ProgressUnadvise).
    IDiscMasterProgressEvents* sink = nullptr;

    HRESULT Open() override { return Call("Open"); }
    HRESULT EnumDiscMasterFormats(IEnumDiscMasterFormats**) override { return E_NOTIMPL; }
    HRESULT GetActiveDiscMasterFormat(LPIID) override { return E_NOTIMPL; }
    HRESULT SetActiveDiscMasterFormat(REFIID format, void** formatObject) override;
    HRESULT EnumDiscRecorders(IEnumDiscRecorders** recorders) override;
    HRESULT GetActiveDiscRecorder(IDiscRecorder**) override { return E_NOTIMPL; }
    // Logs the recorder by its fake name: "DiscMaster.SetActiveDiscRecorder(Recorder e)".
    HRESULT SetActiveDiscRecorder(IDiscRecorder* recorder) override;
    HRESULT ClearFormatContent() override { return E_NOTIMPL; }
    HRESULT ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) override;
    HRESULT ProgressUnadvise(UINT_PTR cookie) override;
    HRESULT RecordDisc(boolean simulate, boolean ejectAfterBurn) override;
    HRESULT Close() override { return Call("Close"); }

private:
    FakeJolietFormat* joliet_;
    FakeRecorderEnumerator* enumerator_;
};

// A whole fake system. Construction builds it; Register() makes CoCreateInstance of
// CLSID_MSDiscMasterObj answer its disc master, registers a scripted IMAPISERVICE (a healthy restart
// unless scripted otherwise) and makes Sleep return at once.
class FakeImapi {
public:
    FakeImapi();
    ~FakeImapi();
    FakeImapi(const FakeImapi&) = delete;
    FakeImapi& operator=(const FakeImapi&) = delete;

    // Adds a recorder at the end of the enumeration; its log name is "Recorder <name>".
    FakeRecorder* AddRecorder(const std::string& name, const std::string& path = "");
    void Register();

    std::shared_ptr<FakeCallLog> log;
    FakeDiscMaster* discMaster;
    FakeJolietFormat* joliet;
    FakeRecorderEnumerator* enumerator;
    // Chosen result of the class factory's CreateInstance (S_OK by default).
    HRESULT createResult = S_OK;
    std::shared_ptr<ScriptedService> service;  // set by Register()

private:
    IClassFactory* factory_ = nullptr;
    DWORD cookie_ = 0;
};
