// Small recording fakes for recorder selection: recorders with a device path and an enumerator that
// delivers them, both counting references and logging Next, Reset and every Release.
#pragma once

#include <string>
#include <vector>

#include <imapi.h>

namespace selection_fakes {

class Recorder : public IDiscRecorder {
public:
    Recorder(std::string name, std::u16string path, std::vector<std::string>* log)
        : name(std::move(name)), path(std::move(path)), log_(log) {}

    std::string name;
    std::u16string path;
    HRESULT pathResult = S_OK;
    int pathCalls = 0;
    LONG references = 1;  // the enumerator's own

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDiscRecorder)) {
            *object = static_cast<IDiscRecorder*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG Release() override {
        LONG left = InterlockedDecrement(&references);
        log_->push_back("Release " + name);
        return static_cast<ULONG>(left);
    }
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
    std::vector<std::string>* log_;
};

class Enumerator : public IEnumDiscRecorders {
public:
    explicit Enumerator(std::vector<std::string>* log) : log_(log) {}

    std::vector<Recorder*> recorders;
    HRESULT failure = S_OK;              // when set, every Next answers it and delivers nothing
    bool okWithoutRecorder = false;      // Next answers S_OK with a count of 0 at the end
    LONG references = 1;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEnumDiscRecorders)) {
            *object = static_cast<IEnumDiscRecorders*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }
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
    std::vector<std::string>* log_;
    size_t position_ = 0;
};

}  // namespace selection_fakes
