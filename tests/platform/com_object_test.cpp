// The shared IUnknown: which IIDs are answered with which pointer, the count, and the object's end.
#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include "platform/com_object.h"
#include "platform/file_system_path.h"

namespace {

// A stream that also tells a path, and notes when it is destroyed.
class CTwoFaced final : public ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>,
                                         ComInterface<IFileSystemPath, IID_IFileSystemPath>> {
public:
    explicit CTwoFaced(bool* destroyed) : destroyed_(destroyed) {}
    ~CTwoFaced() override { *destroyed_ = true; }

    HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
    HRESULT GetAbsolutePath(LPCSTR*) override { return E_NOTIMPL; }

private:
    bool* destroyed_;
};

// An object someone else owns: it starts with that owner's reference and stays at 0.
class COwned final : public ComObject<ComInterface<IUnknown>> {
public:
    COwned() : ComObject(1) {}
    LONG lastLeft = -1;

private:
    void Released(LONG left) override { lastLeft = left; }
};

void* const kGarbage = reinterpret_cast<void*>(0x1234);

TEST(ComObject, AnswersEachListedIidWithItsInterface) {
    bool destroyed = false;
    auto* object = new CTwoFaced(&destroyed);
    struct Case {
        const IID* iid;
        void* expected;
    } cases[] = {
        {&IID_IUnknown, static_cast<IStream*>(object)},
        {&IID_ISequentialStream, static_cast<IStream*>(object)},
        {&IID_IStream, static_cast<IStream*>(object)},
        {&IID_IFileSystemPath, static_cast<IFileSystemPath*>(object)},
    };
    ASSERT_NE(cases[0].expected, cases[3].expected);
    LONG count = 0;
    for (const Case& c : cases) {
        void* answer = kGarbage;
        EXPECT_EQ(object->QueryInterface(*c.iid, &answer), S_OK);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(object->references(), ++count);
    }
    for (LONG left = count - 1; left > 0; --left) EXPECT_EQ(object->Release(), static_cast<ULONG>(left));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(ComObject, RefusesOtherIidsAndANullOutPointerWithoutAReference) {
    bool destroyed = false;
    auto* object = new CTwoFaced(&destroyed);
    object->AddRef();
    void* answer = kGarbage;
    EXPECT_EQ(object->QueryInterface(IID_IStorage, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_EQ(object->references(), 1);
    object->Release();
    EXPECT_TRUE(destroyed);
}

TEST(ComObject, AnObjectOwnedElsewhereStaysWhenTheCountReachesZero) {
    COwned object;
    void* answer = nullptr;
    EXPECT_EQ(object.QueryInterface(IID_IUnknown, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IUnknown*>(&object));
    EXPECT_EQ(object.Release(), 1u);
    EXPECT_EQ(object.Release(), 0u);
    EXPECT_EQ(object.lastLeft, 0);
    EXPECT_EQ(object.AddRef(), 1u);
}

}  // namespace
