// Picks the recorder: the one whose device has the letter the user asked for, or the first one.
#include "mastering/recorder_selection.h"

#include <string>

#include "platform/console.h"
#include "records/options.h"

namespace {

constexpr DWORD kTargetBufferSize = 256;

WCHAR FoldLetter(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

// Asks for one recorder. *recorder is set only when one was delivered: S_OK and a count of one.
// A reference that comes with any other answer is not taken, so it is given back.
HRESULT NextRecorder(IEnumDiscRecorders* recorders, IDiscRecorder** recorder) {
    IDiscRecorder* delivered = nullptr;
    ULONG fetched = 0;
    HRESULT hr = recorders->Next(1, &delivered, &fetched);
    *recorder = nullptr;
    if (hr == S_OK && fetched != 0 && delivered != nullptr) {
        *recorder = delivered;
    } else if (SUCCEEDED(hr) && delivered != nullptr) {
        delivered->Release();
    }
    return hr;
}

// The run ends with the enumeration's result; an enumerator that answered success without
// delivering a recorder must still not end the run with the success code 0.
HRESULT EndResultOf(HRESULT hr) { return hr == S_OK ? S_FALSE : hr; }

std::string NarrowPath(BSTR path) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, path, -1, &narrow[0], bytes, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(bytes - 1));
    return narrow;
}

// The drive letter of the recorder's device, 0 when its path cannot be had or has no letter.
WCHAR LetterOf(IDiscRecorder* recorder) {
    BSTR path = nullptr;
    if (FAILED(recorder->GetPath(&path)) || path == nullptr) {
        SysFreeString(path);
        return 0;
    }
    WCHAR letter = DriveLetterFromDevicePath(NarrowPath(path).c_str());
    SysFreeString(path);
    return letter;
}

IDiscRecorder* TakeFirstRecorder(IEnumDiscRecorders* recorders, HRESULT* endResult) {
    IDiscRecorder* recorder = nullptr;
    HRESULT hr = NextRecorder(recorders, &recorder);
    if (recorder != nullptr) return recorder;
    ConsolePrintf("No recorders in the system\n");
    *endResult = EndResultOf(hr);
    return nullptr;
}

// Walks the enumeration; recorders at other letters are released on the way.
IDiscRecorder* FindRecorderAtLetter(IEnumDiscRecorders* recorders, WCHAR wanted) {
    IDiscRecorder* recorder = nullptr;
    while (SUCCEEDED(NextRecorder(recorders, &recorder)) && recorder != nullptr) {
        if (FoldLetter(LetterOf(recorder)) == FoldLetter(wanted)) return recorder;
        recorder->Release();
    }
    return nullptr;
}

// The first recorder of the enumeration, taken when the wanted letter has none. Only the result
// of Next decides here.
IDiscRecorder* TakeDefaultRecorder(IEnumDiscRecorders* recorders, HRESULT* endResult) {
    ConsolePrintf("Could not find specified recorder. Using default\n");
    recorders->Reset();
    IDiscRecorder* recorder = nullptr;
    ULONG fetched = 0;
    HRESULT hr = recorders->Next(1, &recorder, &fetched);
    if (hr == S_OK && recorder != nullptr) return recorder;
    if (SUCCEEDED(hr) && recorder != nullptr) recorder->Release();
    ConsolePrintf("Could not find default recorder.\n");
    *endResult = EndResultOf(hr);
    return nullptr;
}

}  // namespace

WCHAR DriveLetterFromDevicePath(const char* path) {
    char targets[kTargetBufferSize];
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[3] = {letter, ':', '\0'};
        if (QueryDosDeviceA(name, targets, kTargetBufferSize - 1) == 0) continue;
        // The first target ends at the first terminator. It is compared exactly: where file names
        // are case-sensitive, "A.iso" and "a.iso" are two recorders, and the recorder and the
        // device map give one device the same text.
        if (lstrcmpA(targets, path) == 0) return static_cast<WCHAR>(letter);
    }
    return 0;
}

IDiscRecorder* SelectRecorder(IEnumDiscRecorders* recorders, HRESULT* endResult) {
    WCHAR wanted = Options.recorderLetter;
    if (wanted == 0) return TakeFirstRecorder(recorders, endResult);
    IDiscRecorder* recorder = FindRecorderAtLetter(recorders, wanted);
    if (recorder != nullptr) return recorder;
    return TakeDefaultRecorder(recorders, endResult);
}
