// The "-info" report: recorder identity, medium, speed and sizes. It never ends the run itself; a
// failure either leaves its line out or becomes the report's result.
#include "report/recorder_report.h"

#include <string>

#include <windows.h>

#include <platform/console.h>

#include "report/media_words.h"

namespace {

// Narrow text of a name the recorder delivered; a null string is no text at all.
std::string NarrowName(BSTR name) {
    if (name == nullptr) return std::string();
    int size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, &text[0], size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size) - 1);
    return text;
}

// The speed as an integer; a bag without the entry (an empty value) or with a value that is no
// integer reads as 0 rather than as whatever bits the variant holds.
LONG SpeedFromValue(const PROPVARIANT& value) {
    switch (value.vt) {
        case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: return value.lVal;
        case VT_I2: return value.iVal;
        case VT_UI2: return value.uiVal;
        case VT_UI1: return value.bVal;
        default: return 0;
    }
}

HRESULT ReadMaxWriteSpeed(IPropertyStorage* bag, LONG* speed) {
    PROPSPEC spec = {};
    spec.ulKind = PRSPEC_LPWSTR;
    spec.lpwstr = const_cast<LPOLESTR>(WSTR("MaxWriteSpeed"));
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT result = bag->ReadMultiple(1, &spec, &value);
    if (SUCCEEDED(result)) *speed = SpeedFromValue(value);
    PropVariantClear(&value);
    return result;
}

void PrintDisplayNames(IDiscRecorder* recorder) {
    BSTR vendor = nullptr, product = nullptr, revision = nullptr;
    if (SUCCEEDED(recorder->GetDisplayNames(&vendor, &product, &revision)))
        ConsolePrintf("Recorder information: %s %s %s\n", NarrowName(vendor).c_str(), NarrowName(product).c_str(),
                      NarrowName(revision).c_str());
    SysFreeString(vendor);
    SysFreeString(product);
    SysFreeString(revision);
}

// The device or image file behind the recorder: the names alone do not tell two image recorders apart.
void PrintRecorderPath(IDiscRecorder* recorder) {
    BSTR path = nullptr;
    if (SUCCEEDED(recorder->GetPath(&path))) ConsolePrintf("Recorder path: %s\n", NarrowName(path).c_str());
    SysFreeString(path);
}

void PrintRecorderType(IDiscRecorder* recorder) {
    LONG type = 0;
    if (SUCCEEDED(recorder->GetRecorderType(&type)))
        ConsolePrintf("Recorder Type: %s\n", type == RECORDER_CDR ? "CD-R" : "CD-RW");
}

void PrintMediaType(IDiscRecorder* recorder) {
    LONG type = 0, flags = 0;
    if (FAILED(recorder->QueryMediaType(&type, &flags))) return;
    if (type == 0 && flags == 0)
        ConsolePrintf("Media Type: No media\n");
    else
        ConsolePrintf("Media Type: %s\n", DescribeMedia(type, flags).c_str());
}

// Kilobytes of a block count, rounded down; in 64 bits so that no product can overflow.
long long Kilobytes(long long blocks, LONG blockSize) { return (blocks * blockSize) >> 10; }

HRESULT PrintDiskSizes(IJolietDiscMaster* joliet) {
    LONG freeBlocks = 0, usedBlocks = 0, blockSize = 0;
    joliet->GetTotalDataBlocks(&freeBlocks);
    joliet->GetUsedDataBlocks(&usedBlocks);
    HRESULT result = joliet->GetDataBlockSize(&blockSize);
    ConsolePrintf("Total disk size: %lld KB\nAvailable disk space: %lld KB\n",
                  Kilobytes(static_cast<long long>(freeBlocks) + usedBlocks, blockSize),
                  Kilobytes(freeBlocks, blockSize));
    return result;
}

// The bag is read first, then the recorder opened; a failure in either ends the report unprinted.
HRESULT OpenForReport(IDiscRecorder* recorder, IPropertyStorage** bag, LONG* maxSpeed) {
    HRESULT result = recorder->GetRecorderProperties(bag);
    if (SUCCEEDED(result) && *bag == nullptr) result = E_POINTER;
    if (SUCCEEDED(result)) result = ReadMaxWriteSpeed(*bag, maxSpeed);
    if (SUCCEEDED(result)) result = recorder->OpenExclusive();
    return result;
}

}  // namespace

HRESULT PrintRecorderInfo(IDiscRecorder* recorder, IDiscMaster* discMaster, IJolietDiscMaster* joliet,
                          bool namePath) {
    IPropertyStorage* bag = nullptr;
    LONG maxSpeed = 0;
    HRESULT opened = OpenForReport(recorder, &bag, &maxSpeed);
    if (FAILED(opened)) {
        if (bag) bag->Release();
        return opened;
    }
    PrintDisplayNames(recorder);
    if (namePath) PrintRecorderPath(recorder);
    PrintRecorderType(recorder);
    PrintMediaType(recorder);
    ConsolePrintf("Max recording speed for this media: %dX\n", static_cast<int>(maxSpeed));
    recorder->Close();
    discMaster->SetActiveDiscRecorder(recorder);
    HRESULT result = PrintDiskSizes(joliet);
    bag->Release();
    return result;
}
