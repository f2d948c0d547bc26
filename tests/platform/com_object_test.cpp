// The shared IUnknown: which IIDs are answered with which pointer, the count, and the object's end.
#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include "platform/com_object.h"
#include "platform/file_system_path.h"

namespace {

// A second IID for the enumeration, as a base interface's IID would be.
const IID kAlsoEnumeration = {0x5C3E2A10, 0x7B4D, 0x4E6F, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01}};

// An enumeration that also tells a path, and notes when it is destroyed.
class CTwoFaced final : public ComObject<ComInterface<IEnumSTATSTG, IID_IEnumSTATSTG, kAlsoEnumeration>,
                                         ComInterface<IFileSystemPath, IID_IFileSystemPath>> {
public:
    // The flag belongs to the test and must outlive the object, whose destructor writes through
    // it.
    explicit CTwoFaced(bool* destroyed) : destroyed_(destroyed) {}
    ~CTwoFaced() override { *destroyed_ = true; }

    HRESULT Next(ULONG, STATSTG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT Clone(IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT GetAbsolutePath(LPCSTR*) override { return E_NOTIMPL; }

private:
    bool* destroyed_;
};

// An object someone else owns: it starts with that owner's reference and stays at 0.
class COwned final : public ComObject<ComInterface<IUnknown>> {
public:
    COwned() : ComObject(1) {}
    // No Release leaves -1, so this value means that Released has not run yet.
    LONG lastLeft = -1;

private:
    // Takes the place of the default ending, which destroys the object at zero, so a COwned can
    // live on the stack.
    void Released(LONG left) override { lastLeft = left; }
};

// A preset that is neither null nor a real object, so a test can tell whether the out pointer was
// written.
void* const kGarbage = reinterpret_cast<void*>(0x1234);

// The object holds two interface parts at different addresses, so the right pointer depends on the
// IID. IUnknown is answered with the first listed interface, and a second IID of an interface with
// the same pointer as its main one.
TEST(ComObject, AnswersEachListedIidWithItsInterface) {
    bool destroyed = false;
    auto* object = new CTwoFaced(&destroyed);
    struct Case {
        const IID* iid;
        void* expected;
    } cases[] = {
        {&IID_IUnknown, static_cast<IEnumSTATSTG*>(object)},
        {&IID_IEnumSTATSTG, static_cast<IEnumSTATSTG*>(object)},
        {&kAlsoEnumeration, static_cast<IEnumSTATSTG*>(object)},
        {&IID_IFileSystemPath, static_cast<IFileSystemPath*>(object)},
    };
    // Were the two addresses equal, the table could not show a mix-up of the interfaces.
    ASSERT_NE(cases[0].expected, cases[3].expected);
    // A new object starts without references, and each successful query adds one: 1, 2, 3, 4.
    LONG count = 0;
    for (const Case& c : cases) {
        void* answer = kGarbage;
        EXPECT_EQ(object->QueryInterface(*c.iid, &answer), S_OK);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(object->references(), ++count);
    }
    // Gives back three of the four references, expecting 3, 2 and 1 left; the last one is released
    // separately to see the destruction.
    for (LONG left = count - 1; left > 0; --left) EXPECT_EQ(object->Release(), static_cast<ULONG>(left));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(ComObject, RefusesOtherIidsAndANullOutPointerWithoutAReference) {
    bool destroyed = false;
    auto* object = new CTwoFaced(&destroyed);
    // Takes the single reference that both refused queries must leave unchanged.
    object->AddRef();
    void* answer = kGarbage;
    EXPECT_EQ(object->QueryInterface(IID_IStorage, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IEnumSTATSTG, nullptr), E_POINTER);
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
    // The count rises from 0 to 1 again, which shows that the object outlived its last Release.
    EXPECT_EQ(object.AddRef(), 1u);
}

}  // namespace
