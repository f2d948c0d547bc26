// The disc-mastering interfaces, their identifiers, error codes and recorder and media constants.
#pragma once

#include <objbase.h>

// Declares the COM contract between a disc-mastering client and its engine. A client opens the
// disc master, chooses a recorder and a format, stages data through the format object, records,
// and closes. Progress runs the other way: the client implements the event sink and the engine
// calls it. The identifiers are only declared here and need one definition elsewhere in the
// program. Method order fixes each vtable, so inserting or reordering a method breaks every caller
// and implementation not rebuilt with it.
extern const CLSID CLSID_MSDiscMasterObj;
extern const IID IID_IDiscMaster;
extern const IID IID_IJolietDiscMaster;
extern const IID IID_IRedbookDiscMaster;
extern const IID IID_IDiscMasterProgressEvents;
extern const IID IID_IDiscRecorder;
extern const IID IID_IEnumDiscRecorders;
extern const IID IID_IEnumDiscMasterFormats;

// ---- Error and status codes ---------------------------------------------------------------------------
constexpr HRESULT IMAPI_S_PROPERTIESIGNORED = 0x00040200;
// The top bit is clear, so SUCCEEDED accepts this code. A caller that tests only FAILED would take
// a short buffer for a filled one and must compare with the value itself.
constexpr HRESULT IMAPI_S_BUFFER_TO_SMALL = 0x00040201;
// From here on the top bit is set, which makes the signed HRESULT negative, and that is what
// FAILED tests. 0x8004020B splits into failure, facility 4 (interface-specific) and code 0x20B.
constexpr HRESULT IMAPI_E_NOTOPENED = MakeHResult(0x8004020Bu);
constexpr HRESULT IMAPI_E_NOTINITIALIZED = MakeHResult(0x8004020Cu);
// A cancel counts as a failure to FAILED, so code that reports errors has to compare with this
// value first. VerifyDisc returns it when the user stops the comparison.
constexpr HRESULT IMAPI_E_USERABORT = MakeHResult(0x8004020Du);
constexpr HRESULT IMAPI_E_GENERIC = MakeHResult(0x8004020Eu);
constexpr HRESULT IMAPI_E_MEDIUM_NOTPRESENT = MakeHResult(0x8004020Fu);
constexpr HRESULT IMAPI_E_MEDIUM_INVALIDTYPE = MakeHResult(0x80040210u);
constexpr HRESULT IMAPI_E_DEVICE_NOPROPERTIES = MakeHResult(0x80040211u);
constexpr HRESULT IMAPI_E_DEVICE_NOTACCESSIBLE = MakeHResult(0x80040212u);
constexpr HRESULT IMAPI_E_DEVICE_NOTPRESENT = MakeHResult(0x80040213u);
constexpr HRESULT IMAPI_E_DEVICE_INVALIDTYPE = MakeHResult(0x80040214u);
constexpr HRESULT IMAPI_E_INITIALIZE_WRITE = MakeHResult(0x80040215u);
constexpr HRESULT IMAPI_E_INITIALIZE_ENDWRITE = MakeHResult(0x80040216u);
constexpr HRESULT IMAPI_E_FILESYSTEM = MakeHResult(0x80040217u);
constexpr HRESULT IMAPI_E_FILEACCESS = MakeHResult(0x80040218u);
constexpr HRESULT IMAPI_E_DISCINFO = MakeHResult(0x80040219u);
constexpr HRESULT IMAPI_E_TRACKNOTOPEN = MakeHResult(0x8004021Au);
constexpr HRESULT IMAPI_E_TRACKOPEN = MakeHResult(0x8004021Bu);
constexpr HRESULT IMAPI_E_DISCFULL = MakeHResult(0x8004021Cu);
constexpr HRESULT IMAPI_E_BADJOLIETNAME = MakeHResult(0x8004021Du);
constexpr HRESULT IMAPI_E_INVALIDIMAGE = MakeHResult(0x8004021Eu);
constexpr HRESULT IMAPI_E_NOACTIVEFORMAT = MakeHResult(0x8004021Fu);
constexpr HRESULT IMAPI_E_NOACTIVERECORDER = MakeHResult(0x80040220u);
constexpr HRESULT IMAPI_E_WRONGFORMAT = MakeHResult(0x80040221u);
constexpr HRESULT IMAPI_E_ALREADYOPEN = MakeHResult(0x80040222u);
constexpr HRESULT IMAPI_E_WRONGDISC = MakeHResult(0x80040223u);
constexpr HRESULT IMAPI_E_FILEEXISTS = MakeHResult(0x80040224u);
constexpr HRESULT IMAPI_E_STASHINUSE = MakeHResult(0x80040225u);
constexpr HRESULT IMAPI_E_DEVICE_STILL_IN_USE = MakeHResult(0x80040226u);
constexpr HRESULT IMAPI_E_LOSS_OF_STREAMING = MakeHResult(0x80040227u);
constexpr HRESULT IMAPI_E_COMPRESSEDSTASH = MakeHResult(0x80040228u);
constexpr HRESULT IMAPI_E_ENCRYPTEDSTASH = MakeHResult(0x80040229u);
constexpr HRESULT IMAPI_E_NOTENOUGHDISKFORSTASH = MakeHResult(0x8004022Au);
constexpr HRESULT IMAPI_E_REMOVABLESTASH = MakeHResult(0x8004022Bu);

// ---- Recorder and media constants ---------------------------------------------------------------------
constexpr LONG RECORDER_CDR = 0x1;
constexpr LONG RECORDER_CDRW = 0x2;

// Zero has no bit to test: a check for idle must use ==, since masking with this value gives 0 for
// any state.
constexpr ULONG RECORDER_DOING_NOTHING = 0;
constexpr ULONG RECORDER_OPENED = 0x1;
constexpr ULONG RECORDER_BURNING = 0x2;

// Media types are consecutive values, not bits: 3 means MEDIA_CD_I, not the first two types
// combined.
constexpr LONG MEDIA_CDDA_CDROM = 1;
constexpr LONG MEDIA_CD_ROM_XA = 2;
constexpr LONG MEDIA_CD_I = 3;
constexpr LONG MEDIA_CD_EXTRA = 4;
constexpr LONG MEDIA_CD_OTHER = 5;
constexpr LONG MEDIA_SPECIAL = 6;

// These are bits and combine: a blank, writable, rewritable disc is 0x1 | 0x2 | 0x4 = 0x7. Test
// them with a mask, not with ==.
constexpr LONG MEDIA_BLANK = 0x1;
constexpr LONG MEDIA_RW = 0x2;
constexpr LONG MEDIA_WRITABLE = 0x4;
constexpr LONG MEDIA_FORMAT_UNUSABLE_BY_IMAPI = 0x8;

// ---- Interfaces ---------------------------------------------------------------------------------------
struct IDiscRecorder;
struct IEnumDiscRecorders;
struct IEnumDiscMasterFormats;
struct IDiscMasterProgressEvents;

struct IDiscMasterProgressEvents : IUnknown {
    // The answer travels in *cancel. The HRESULT says only whether the call itself worked, so a
    // sink that wants to stop still returns success.
    virtual HRESULT QueryCancel(boolean* cancel) = 0;
    virtual HRESULT NotifyPnPActivity() = 0;
    virtual HRESULT NotifyAddProgress(LONG completedSteps, LONG totalSteps) = 0;
    virtual HRESULT NotifyBlockProgress(LONG completed, LONG total) = 0;
    virtual HRESULT NotifyTrackProgress(LONG currentTrack, LONG totalTracks) = 0;
    virtual HRESULT NotifyPreparingBurn(LONG estimatedSeconds) = 0;
    virtual HRESULT NotifyClosingDisc(LONG estimatedSeconds) = 0;
    // The outcome of the burn arrives as the argument, so a sink must check status and not take
    // the call as a sign of success.
    virtual HRESULT NotifyBurnComplete(HRESULT status) = 0;
    virtual HRESULT NotifyEraseComplete(HRESULT status) = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, which
    // leaves Release as the way to end an object's life, and no destructor slot enters the vtable.
    ~IDiscMasterProgressEvents() = default;
};

struct IDiscRecorder : IUnknown {
    virtual HRESULT Init(BYTE* id, ULONG idSize, ULONG driveNumber) = 0;
    virtual HRESULT GetRecorderGUID(BYTE* guid, ULONG size, ULONG* sizeNeeded) = 0;
    virtual HRESULT GetRecorderType(LONG* type) = 0;
    virtual HRESULT GetDisplayNames(BSTR* vendor, BSTR* product, BSTR* revision) = 0;
    virtual HRESULT GetBasePnPID(BSTR* id) = 0;
    virtual HRESULT GetPath(BSTR* path) = 0;
    virtual HRESULT GetRecorderProperties(IPropertyStorage** properties) = 0;
    virtual HRESULT SetRecorderProperties(IPropertyStorage* properties) = 0;
    virtual HRESULT GetRecorderState(ULONG* state) = 0;
    // Media queries, Eject and Erase belong between this call and Close, which gives the drive
    // back to other users.
    virtual HRESULT OpenExclusive() = 0;
    virtual HRESULT QueryMediaType(LONG* type, LONG* flags) = 0;
    virtual HRESULT QueryMediaInfo(BYTE* sessions, BYTE* lastTrack, ULONG* startAddress, ULONG* nextWritable,
                                   ULONG* freeBlocks) = 0;
    virtual HRESULT Eject() = 0;
    virtual HRESULT Erase(boolean fullErase) = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IDiscRecorder() = default;
};

struct IEnumDiscRecorders : IUnknown {
    // *fetched tells how many entries are valid, which may be fewer than count at the end of the
    // list. Each returned recorder carries a reference that the caller releases.
    virtual HRESULT Next(ULONG count, IDiscRecorder** recorders, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDiscRecorders** clone) = 0;

protected:
    ~IEnumDiscRecorders() = default;
};

struct IEnumDiscMasterFormats : IUnknown {
    // Formats are returned as plain IIDs copied into the caller's array of count elements, so
    // there is nothing to release.
    virtual HRESULT Next(ULONG count, LPIID formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDiscMasterFormats** clone) = 0;

protected:
    ~IEnumDiscMasterFormats() = default;
};

struct IDiscMaster : IUnknown {
    virtual HRESULT Open() = 0;
    virtual HRESULT EnumDiscMasterFormats(IEnumDiscMasterFormats** formats) = 0;
    virtual HRESULT GetActiveDiscMasterFormat(LPIID format) = 0;
    // The object comes back untyped, so the variable behind formatObject must be a pointer to the
    // interface that format names, such as IJolietDiscMaster for IID_IJolietDiscMaster.
    virtual HRESULT SetActiveDiscMasterFormat(REFIID format, void** formatObject) = 0;
    virtual HRESULT EnumDiscRecorders(IEnumDiscRecorders** recorders) = 0;
    virtual HRESULT GetActiveDiscRecorder(IDiscRecorder** recorder) = 0;
    virtual HRESULT SetActiveDiscRecorder(IDiscRecorder* recorder) = 0;
    virtual HRESULT ClearFormatContent() = 0;
    // Keep the cookie: ProgressUnadvise takes nothing else to identify the sink.
    virtual HRESULT ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) = 0;
    virtual HRESULT ProgressUnadvise(UINT_PTR cookie) = 0;
    // Both flags have the same type, so swapping them compiles: (0, 1) burns for real and then
    // ejects, while (1, 0) only simulates.
    virtual HRESULT RecordDisc(boolean simulate, boolean ejectAfterBurn) = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IDiscMaster() = default;
};

struct IJolietDiscMaster : IUnknown {
    // Free space is (total - used) * block size. Multiply in 64 bits: 2,000,000 blocks of 2048
    // bytes make 4,096,000,000, which is beyond a 32-bit LONG.
    virtual HRESULT GetTotalDataBlocks(LONG* blocks) = 0;
    virtual HRESULT GetUsedDataBlocks(LONG* blocks) = 0;
    virtual HRESULT GetDataBlockSize(LONG* bytes) = 0;
    virtual HRESULT AddData(IStorage* storage, LONG fileOverwrite) = 0;
    virtual HRESULT GetJolietProperties(IPropertyStorage** properties) = 0;
    virtual HRESULT SetJolietProperties(IPropertyStorage* properties) = 0;

protected:
    ~IJolietDiscMaster() = default;
};
