// A private interface of the disc-mastering engine: reading a recorded disc back and comparing it
// with what was staged. The disc master answers IDiscVerification; a progress sink that also
// answers IDiscVerificationEvents is told how the comparison goes.
#pragma once

#include "imapi.h"

extern const IID IID_IDiscVerification;
extern const IID IID_IDiscVerificationEvents;

// The disc was written, but reading it back found it different from what was staged; each
// difference has been named on standard error.
constexpr HRESULT DISC_E_VERIFYFAILED = MakeHResult(0x80040240u);

struct IDiscVerification : IUnknown {
    // With TRUE, every later RecordDisc that writes a disc reads it back through the recorder after
    // the last block and before any eject, and fails with DISC_E_VERIFYFAILED when it differs from
    // what was staged. The disc is left as written either way.
    virtual HRESULT SetVerifyAfterRecording(boolean verify) = 0;

protected:
    ~IDiscVerification() = default;
};

// What a verification looked at, and how many differences it found.
struct DISC_VERIFICATION_SUMMARY {
    ULONG files;
    ULONG folders;      // staged folders, the disc's root not counted
    ULONGLONG bytes;    // the files' bytes compared
    boolean bootImage;  // the disc is bootable and its boot image was compared
    ULONG differences;
};

struct IDiscVerificationEvents : IUnknown {
    virtual HRESULT NotifyVerifyStarting() = 0;
    // Blocks of the disc compared so far, of all there are to compare.
    virtual HRESULT NotifyVerifyProgress(LONG completed, LONG total) = 0;
    // S_OK when the disc holds what was staged, DISC_E_VERIFYFAILED when it does not,
    // IMAPI_E_USERABORT when the user cancelled.
    virtual HRESULT NotifyVerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY* summary) = 0;

protected:
    ~IDiscVerificationEvents() = default;
};
