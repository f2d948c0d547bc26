// COM runtime, OLE automation strings, property variants and the structured-storage interfaces.
#pragma once

#include "win/basetypes.h"

// ---- GUIDs --------------------------------------------------------------------------------------------
typedef struct _GUID {
    // The fields take 4 + 2 + 2 + 8 = 16 bytes with no padding. DWORD has to stay 32 bits wide to
    // keep that layout.
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
// IID and CLSID are the same type as GUID, so the compiler does not notice a class identifier
// passed where an interface identifier is expected.
typedef GUID IID;
typedef GUID CLSID;
typedef IID* LPIID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;

BOOL IsEqualGUID(REFGUID a, REFGUID b);
// BOOL is an integer in which any nonzero value means true, hence the comparison with FALSE and
// not with TRUE.
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != FALSE; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#define IsEqualIID(a, b) IsEqualGUID((a), (b))
#define IsEqualCLSID(a, b) IsEqualGUID((a), (b))

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IStorage;
extern const IID IID_IEnumSTATSTG;
extern const IID IID_IPropertyStorage;
extern const IID IID_IMalloc;

// ---- IUnknown and the runtime -------------------------------------------------------------------------
struct IUnknown {
    // Success hands the caller a new reference to release. ComObject sets *object to null for an
    // IID it does not support.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // The object may be gone when this returns: by default ComObject deletes itself when the count
    // reaches 0. The result is fit for diagnostics, not for deciding about lifetime.
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
    // A non-null outer asks for aggregation, in which case iid must be IID_IUnknown.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
// The three bits give 0x1 | 0x2 | 0x4 = 0x7, so any of these contexts will do.
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Each successful call, S_FALSE included, needs its own CoUninitialize on the same thread.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// The class registry: a factory registered for a CLSID answers CoCreateInstance until it is revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, LPDWORD cookie);
// Takes the cookie that CoRegisterClassObject stored.
HRESULT CoRevokeClassObject(DWORD cookie);
// Memory that one side of an interface allocates and the other frees comes from here, so that both
// use the same allocator. Release it with CoTaskMemFree, not free or delete.
LPVOID CoTaskMemAlloc(SIZE_T bytes);
// The block may move, so use the returned pointer. If growing fails the result is null and the old
// block remains allocated; assigning straight over the only pointer would leak it.
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes);
void CoTaskMemFree(LPVOID memory);

// ---- BSTR: a wide string with its byte length stored in front of it ------------------------------------
BSTR SysAllocString(const OLECHAR* text);
// length counts characters without the terminator and is taken as given, so embedded nulls
// survive. AllocBstr relies on this by passing the size of its UTF-16 text.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Reads the stored length and returns characters, not bytes: a BSTR of three characters has a byte
// length of 6 and gives 3.
UINT SysStringLen(BSTR text);
// A BSTR points past its length prefix, not at the start of its allocation, so free or
// CoTaskMemFree must not be used on it.
void SysFreeString(BSTR text);

// ---- Structured storage -------------------------------------------------------------------------------
constexpr DWORD STGM_READ = 0x00000000;
// Access is a two-bit value, not a set of flags: reading is 0, so mask with 0x3 and compare.
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
// Sharing modes are values in one field: 0x30 contains the bits of both 0x10 and 0x20. Mask with
// 0x70 and compare, or this mode passes for either of the others.
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_DIRECT = 0x00000000;

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

constexpr DWORD STATFLAG_DEFAULT = 0;
// With this flag Stat leaves pwcsName unset, which spares the caller from freeing it.
constexpr DWORD STATFLAG_NONAME = 1;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STGC_DEFAULT = 0;

typedef struct tagSTATSTG {
    LPOLESTR pwcsName;  // task memory, owned by whoever receives the record
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

// An array of name pointers ended by a null pointer; it carries no count.
typedef OLECHAR** SNB;

struct ISequentialStream : IUnknown {
    // The end of the data shows in *read being less than size, not in a failure code, so loops
    // must go by the count.
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    // move is signed: -10 with STREAM_SEEK_END lands ten bytes before the end. A move of 0 with
    // STREAM_SEEK_CUR just reports the position.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    // Copies from the current position of this stream to that of target and advances both, so
    // rewind first to copy a whole stream.
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    // The clone shares the bytes but has its own seek position, starting where this one stands.
    virtual HRESULT Clone(IStream** clone) = 0;

protected:
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

struct IEnumSTATSTG : IUnknown {
    // Each record returned owns its pwcsName, which the caller frees with CoTaskMemFree.
    virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;

protected:
    ~IEnumSTATSTG() = default;
};

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) = 0;
    virtual HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** enumerator) = 0;
    virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                    const FILETIME* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    // Only bits set in mask change: state 0x5 with bits 0x2 and mask 0x3 becomes 0x4 | 0x2 = 0x6.
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

protected:
    ~IStorage() = default;
};
typedef IStorage* LPSTORAGE;

// ---- Property variants --------------------------------------------------------------------------------
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_STREAM = 66,
    VT_STORAGE = 67,
};

typedef struct tagPROPVARIANT {
    // Says which union member is valid; reading another one reinterprets its bytes. Set it
    // together with the value, since PropVariantClear decides by it what to free.
    VARTYPE vt;
    // The three reserved words bring the header to 8 bytes, so the union starts at an offset that
    // suits its 64-bit members.
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        CHAR cVal;
        UCHAR bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        // True is -1 in this type, not 1, so test for nonzero.
        VARIANT_BOOL boolVal;
        SCODE scode;
        FILETIME filetime;
        BSTR bstrVal;
        LPSTR pszVal;
        LPWSTR pwszVal;
        IUnknown* punkVal;
        IStream* pStream;
        IStorage* pStorage;
    };
} PROPVARIANT;

// Call this before a variant's first use: PropVariantClear on uninitialised memory would free
// whatever the stray tag and pointer suggest.
void PropVariantInit(PROPVARIANT* value);
// Frees what the variant owns (BSTR, strings, interface references) and leaves it VT_EMPTY.
HRESULT PropVariantClear(PROPVARIANT* value);
// Strings are duplicated and interfaces gain a reference, so source and destination are each
// cleared on their own.
HRESULT PropVariantCopy(PROPVARIANT* destination, const PROPVARIANT* source);
HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values);

typedef ULONG PROPID;
constexpr ULONG PRSPEC_LPWSTR = 0;
constexpr ULONG PRSPEC_PROPID = 1;

typedef struct tagPROPSPEC {
    // Selects the union member: lpwstr for PRSPEC_LPWSTR, propid for PRSPEC_PROPID.
    ULONG ulKind;
    union {
        PROPID propid;
        LPOLESTR lpwstr;
    };
} PROPSPEC;

struct IEnumSTATPROPSTG;
struct tagSTATPROPSETSTG;
typedef tagSTATPROPSETSTG STATPROPSETSTG;

struct IPropertyStorage : IUnknown {
    // A property that does not exist comes back as VT_EMPTY, not as a failure. The caller clears
    // the returned values.
    virtual HRESULT ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) = 0;
    // firstNewId is the lowest identifier to assign when a spec gives a name that the set does not
    // have yet.
    virtual HRESULT WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[],
                                  PROPID firstNewId) = 0;
    virtual HRESULT DeleteMultiple(ULONG count, const PROPSPEC specs[]) = 0;
    // The returned names are task memory that the caller frees one by one.
    virtual HRESULT ReadPropertyNames(ULONG count, const PROPID ids[], LPOLESTR names[]) = 0;
    virtual HRESULT WritePropertyNames(ULONG count, const PROPID ids[], const LPOLESTR names[]) = 0;
    virtual HRESULT DeletePropertyNames(ULONG count, const PROPID ids[]) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Enum(IEnumSTATPROPSTG** enumerator) = 0;
    virtual HRESULT SetTimes(const FILETIME* created, const FILETIME* accessed, const FILETIME* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT Stat(STATPROPSETSTG* stat) = 0;

protected:
    ~IPropertyStorage() = default;
};
