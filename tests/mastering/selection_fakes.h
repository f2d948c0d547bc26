// Small recording fakes for recorder selection: recorders with a device path and an enumerator that
// delivers them, both counting references and logging Next, Reset and every Release.
#pragma once

#include <string>
#include <vector>

#include <imapi.h>

#include <platform/com_object.h>

namespace selection_fakes {

// Owned by the test, which reads the count at the end: a Release only logs.
class Recorder : public ComObject<ComInterface<IDiscRecorder, IID_IDiscRecorder>> {
public:
    Recorder(std::string name, std::u16string path, std::vector<std::string>* log)
        : ComObject(1), name(std::move(name)), path(std::move(path)), log_(log) {}  // the enumerator's reference

    std::string name;
    std::u16string path;
    HRESULT pathResult = S_OK;
    int pathCalls = 0;

    HRESULT GetPath(BSTR* devicePath) override {
        ++pathCalls;
        *devicePath = SUCCEEDED(pathResult) ? SysAllocString(path.c_str()) : nullptr;
        return pathResult;
    }
    HRESULT Init(BYTE*, ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT GetRecorderGUID(BYTE*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetRecorderType(LONG*) override { return E_NOTIMPL; }
    HRESULT GetDisplayNames(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetBasePnPID(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetRecorderProperties(IPropertyStorage**) override { return E_NOTIMPL; }
    HRESULT SetRecorderProperties(IPropertyStorage*) override { return E_NOTIMPL; }
    HRESULT GetRecorderState(ULONG*) override { return E_NOTIMPL; }
    HRESULT OpenExclusive() override { return E_NOTIMPL; }
    HRESULT QueryMediaType(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT QueryMediaInfo(BYTE*, BYTE*, ULONG*, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT Eject() override { return E_NOTIMPL; }
    HRESULT Erase(boolean) override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }

private:
    void Released(LONG) override { log_->push_back("Release " + name); }

    std::vector<std::string>* log_;
};

// Owned by the test: the count is kept, nothing is deleted.
class Enumerator : public ComObject<ComInterface<IEnumDiscRecorders, IID_IEnumDiscRecorders>> {
public:
    explicit Enumerator(std::vector<std::string>* log) : ComObject(1), log_(log) {}

    std::vector<Recorder*> recorders;
    HRESULT failure = S_OK;              // when set, every Next answers it and delivers nothing
    bool okWithoutRecorder = false;      // Next answers S_OK with a count of 0 at the end

    HRESULT Next(ULONG count, IDiscRecorder** delivered, ULONG* fetched) override {
        log_->push_back("Next");
        *delivered = nullptr;
        *fetched = 0;
        if (FAILED(failure)) return failure;
        if (position_ >= recorders.size()) return okWithoutRecorder ? S_OK : S_FALSE;
        Recorder* recorder = recorders[position_++];
        recorder->AddRef();
        *delivered = recorder;
        *fetched = 1;
        return S_OK;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override {
        log_->push_back("Reset");
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumDiscRecorders**) override { return E_NOTIMPL; }

private:
    void Released(LONG) override {}

    std::vector<std::string>* log_;
    size_t position_ = 0;
};

}  // namespace selection_fakes
