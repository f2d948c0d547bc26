/*
 * Builds a linked set of fake disc-mastering objects that tests reach through the normal COM
 * calls. After Register(), CoCreateInstance goes to FakeFactory, which hands out the disc master;
 * from there callers get the Joliet format, the shared enumerator and its recorders. Recorded
 * methods go through Call, which logs them and picks the HRESULT, and output values are filled in
 * according to that answer. FakeImapi holds the first reference to the central objects, while the
 * enumerator owns the recorders.
 */
#include "support/fake_imapi.h"

#include <windows.h>

#include "support/test_environment.h"

#include "support/scripted_service.h"

namespace {

BSTR WideFromAscii(const std::string& text) {
    // Widens one char to one UTF-16 unit, which is right for ASCII only. The caller owns the
    // returned BSTR.
    std::u16string wide(text.begin(), text.end());
    return SysAllocString(wide.c_str());
}

// The class factory that hands out the fake disc master.
class FakeFactory final : public ComObject<ComInterface<IClassFactory, IID_IClassFactory>> {
public:
    // The count starts at 1, and that reference belongs to FakeImapi. system_ is a plain back
    // pointer, so the factory must not be called once the FakeImapi is gone.
    FakeFactory(FakeImapi* system) : ComObject(1), system_(system) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        system_->log->Add("Factory.CreateInstance()");
        *object = nullptr;
        // Read on each call, so a test can change createResult after Register().
        if (FAILED(system_->createResult)) return system_->createResult;
        return system_->discMaster->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    FakeImapi* system_;
};

}  // namespace

// ---- FakeRecorder -------------------------------------------------------------------------------------

FakeRecorder::FakeRecorder(const std::string& name, const std::string& devicePath, std::shared_ptr<FakeCallLog> log)
    : FakeComObject("Recorder " + name, log), path(devicePath),
      properties(new FakePropertyBag("RecorderBag " + name, log)) {
    PROPVARIANT speed = {};
    speed.vt = VT_I4;
    speed.lVal = 16;
    properties->Preset(u"MaxWriteSpeed", speed);
}

FakeRecorder::~FakeRecorder() { properties->Release(); }

HRESULT FakeRecorder::GetRecorderType(LONG* type) {
    HRESULT result = Call("GetRecorderType");
    if (SUCCEEDED(result)) *type = recorderType;
    return result;
}

HRESULT FakeRecorder::GetDisplayNames(BSTR* vendorName, BSTR* productName, BSTR* revisionName) {
    HRESULT result = Call("GetDisplayNames");
    // Failure and nullDisplayNames share this path: the three outputs are null either way, and
    // only the returned result tells them apart.
    if (FAILED(result) || nullDisplayNames) {
        *vendorName = *productName = *revisionName = nullptr;
        return result;
    }
    *vendorName = WideFromAscii(vendor);
    *productName = WideFromAscii(product);
    *revisionName = WideFromAscii(revision);
    return result;
}

HRESULT FakeRecorder::GetPath(BSTR* devicePath) {
    HRESULT result = Call("GetPath");
    *devicePath = SUCCEEDED(result) ? WideFromAscii(path) : nullptr;
    return result;
}

HRESULT FakeRecorder::GetRecorderProperties(IPropertyStorage** bag) {
    HRESULT result = Call("GetRecorderProperties");
    *bag = nullptr;
    if (SUCCEEDED(result)) properties->QueryInterface(IID_IPropertyStorage, reinterpret_cast<void**>(bag));
    return result;
}

HRESULT FakeRecorder::SetRecorderProperties(IPropertyStorage* bag) {
    // Compares pointers, not contents: only the bag that GetRecorderProperties hands out is logged
    // as "own bag".
    return Call("SetRecorderProperties", bag == properties ? "own bag" : "other bag");
}

HRESULT FakeRecorder::QueryMediaType(LONG* type, LONG* flags) {
    HRESULT result = Call("QueryMediaType");
    if (SUCCEEDED(result)) {
        *type = mediaType;
        *flags = mediaFlags;
    }
    return result;
}

// ---- FakeRecorderEnumerator ---------------------------------------------------------------------------

FakeRecorderEnumerator::~FakeRecorderEnumerator() {
    // Gives back the reference each recorder was created with, which AddRecorder passed on to this
    // list.
    for (FakeRecorder* recorder : recorders) recorder->Release();
}

HRESULT FakeRecorderEnumerator::Next(ULONG count, IDiscRecorder** delivered, ULONG* fetched) {
    // The presence of an entry counts, not its value: even a chosen S_OK returns with no recorder
    // and leaves position alone.
    bool chosen = results.count("Next") != 0;
    HRESULT result = Call("Next", std::to_string(count));
    *delivered = nullptr;
    if (fetched) *fetched = 0;
    if (chosen) return result;
    // count is only logged. With two recorders, calls of Next(5) deliver one, then one, then
    // S_FALSE.
    if (position >= recorders.size()) return S_FALSE;
    FakeRecorder* recorder = recorders[position++];
    // This reference is the caller's to release; the list keeps its own.
    recorder->AddRef();
    *delivered = recorder;
    if (fetched) *fetched = 1;
    return S_OK;
}

HRESULT FakeRecorderEnumerator::Reset() {
    // Rewinds even when a failing result was chosen for Reset.
    position = 0;
    return Call("Reset");
}

// ---- FakeJolietFormat ---------------------------------------------------------------------------------

FakeJolietFormat::FakeJolietFormat(std::shared_ptr<FakeCallLog> log)
    : FakeComObject("Joliet", log), properties(new FakePropertyBag("JolietBag", log)),
      bootStream(new FakeStream("BootImage", log)) {
    PROPVARIANT stream = {};
    stream.vt = VT_STREAM;
    stream.pStream = bootStream;
    properties->Preset(u"BootImage", stream);
}

FakeJolietFormat::~FakeJolietFormat() {
    properties->Release();
    bootStream->Release();
}

HRESULT FakeJolietFormat::GetTotalDataBlocks(LONG* blocks) {
    HRESULT result = Call("GetTotalDataBlocks");
    if (SUCCEEDED(result)) *blocks = totalBlocks;
    return result;
}

HRESULT FakeJolietFormat::GetUsedDataBlocks(LONG* blocks) {
    HRESULT result = Call("GetUsedDataBlocks");
    if (SUCCEEDED(result)) *blocks = usedBlocks;
    return result;
}

HRESULT FakeJolietFormat::GetDataBlockSize(LONG* bytes) {
    HRESULT result = Call("GetDataBlockSize");
    if (SUCCEEDED(result)) *bytes = blockSize;
    return result;
}

// Collects the top-level names first, because Call writes the whole log entry at once. A null
// storage or a failed enumeration leaves the list empty, so overwrite 0 is logged as
// "AddData(;0)".
HRESULT FakeJolietFormat::AddData(IStorage* storage, LONG fileOverwrite) {
    std::string names;
    IEnumSTATSTG* elements = nullptr;
    if (storage && SUCCEEDED(storage->EnumElements(0, nullptr, 0, &elements)) && elements) {
        STATSTG stat = {};
        ULONG fetched = 0;
        while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
            names += (names.empty() ? "" : ",") + NarrowForLog(stat.pwcsName);
            // The enumerator allocates each name and leaves it to the caller to free.
            CoTaskMemFree(stat.pwcsName);
        }
        elements->Release();
    }
    return Call("AddData", names + ";" + std::to_string(fileOverwrite));
}

HRESULT FakeJolietFormat::GetJolietProperties(IPropertyStorage** bag) {
    HRESULT result = Call("GetJolietProperties");
    *bag = nullptr;
    if (SUCCEEDED(result) || bagOnFailure)
        properties->QueryInterface(IID_IPropertyStorage, reinterpret_cast<void**>(bag));
    return result;
}

HRESULT FakeJolietFormat::SetJolietProperties(IPropertyStorage* bag) {
    return Call("SetJolietProperties", bag == properties ? "own bag" : "other bag");
}

// ---- FakeDiscMaster -----------------------------------------------------------------------------------

FakeDiscMaster::FakeDiscMaster(FakeJolietFormat* joliet, FakeRecorderEnumerator* enumerator,
                               std::shared_ptr<FakeCallLog> log)
    : FakeComObject("DiscMaster", log), joliet_(joliet), enumerator_(enumerator) {}

FakeDiscMaster::~FakeDiscMaster() {
    if (sink) sink->Release();
}

HRESULT FakeDiscMaster::SetActiveDiscMasterFormat(REFIID format, void** formatObject) {
    HRESULT result = Call("SetActiveDiscMasterFormat", format == IID_IJolietDiscMaster ? "Joliet" : "other");
    *formatObject = nullptr;
    if (FAILED(result)) return result;
    // The Joliet object's own QueryInterface decides whether the requested format is supported,
    // including one logged as "other".
    return joliet_->QueryInterface(format, formatObject);
}

HRESULT FakeDiscMaster::EnumDiscRecorders(IEnumDiscRecorders** recorders) {
    HRESULT result = Call("EnumDiscRecorders");
    *recorders = nullptr;
    // The same enumerator goes out every time, so its position carries over from one caller to the
    // next until Reset.
    if (SUCCEEDED(result)) enumerator_->AddRef(), *recorders = enumerator_;
    return result;
}

HRESULT FakeDiscMaster::SetActiveDiscRecorder(IDiscRecorder* recorder) {
    // Recovers the fake behind the interface to log its name; null or a foreign recorder gives
    // "(unknown)".
    auto* fake = dynamic_cast<FakeRecorder*>(recorder);
    return Call("SetActiveDiscRecorder", fake ? fake->name() : "(unknown)");
}

HRESULT FakeDiscMaster::ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) {
    HRESULT result = Call("ProgressAdvise");
    if (FAILED(result)) return result;
    // The new reference is taken before the old one is dropped, so advising the same sink twice
    // cannot destroy it in between.
    events->AddRef();
    if (sink) sink->Release();
    sink = events;
    *cookie = 7;
    return result;
}

HRESULT FakeDiscMaster::ProgressUnadvise(UINT_PTR cookie) {
    HRESULT result = Call("ProgressUnadvise", std::to_string(cookie));
    // Only the cookie that ProgressAdvise gives out drops the sink, and it does so even when a
    // failing result was chosen. Other cookies are just logged.
    if (cookie == 7 && sink) {
        sink->Release();
        sink = nullptr;
    }
    return result;
}

HRESULT FakeDiscMaster::RecordDisc(boolean simulate, boolean ejectAfterBurn) {
    // The flags are logged as numbers: simulate on and eject off gives "1,0".
    return Call("RecordDisc", std::to_string(simulate) + "," + std::to_string(ejectAfterBurn));
}

// ---- FakeImapi ----------------------------------------------------------------------------------------

FakeImapi::FakeImapi()
    : log(std::make_shared<FakeCallLog>()), joliet(new FakeJolietFormat(log)),
      enumerator(new FakeRecorderEnumerator("Enumerator", log)) {
    // Created last because it needs the other two objects. It keeps plain pointers to them without
    // taking references.
    discMaster = new FakeDiscMaster(joliet, enumerator, log);
}

FakeImapi::~FakeImapi() {
    // factory_ is null if Register() was never called. Revoking comes first, so that no new
    // creation request reaches a factory whose system is being torn down.
    if (factory_) {
        CoRevokeClassObject(cookie_);
        factory_->Release();
    }
    // The disc master goes before the objects it points to.
    discMaster->Release();
    joliet->Release();
    enumerator->Release();
}

FakeRecorder* FakeImapi::AddRecorder(const std::string& name, const std::string& path) {
    // With no path given, the name "e" yields "/dev/fake-e". The returned pointer is borrowed: the
    // creation reference goes to the enumerator.
    auto* recorder = new FakeRecorder(name, path.empty() ? "/dev/fake-" + name : path, log);
    enumerator->recorders.push_back(recorder);
    return recorder;
}

void FakeImapi::Register() {
    factory_ = new FakeFactory(this);
    CoRegisterClassObject(CLSID_MSDiscMasterObj, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    service = RegisterScriptedService();
    TestEnvironment().SetPause([](DWORD) {});
}
