/*
 * Checks the COM runtime calls: the initialisation count of each thread, and the class registry
 * behind CoCreateInstance. Most registry tests put a maker function in place through a
 * ClassRegistration, which stays registered until it goes out of scope. The maker builds a
 * CTestObject carrying a number, so a test can see which registration served the request. Cookies
 * and the registry's own references are tested with direct calls to CoRegisterClassObject and
 * CoRevokeClassObject.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <objbase.h>
#include <windows.h>

#include "platform/com_object.h"
#include "support/class_registration.h"

namespace {

const CLSID kTestClass = {0x1B7E0C11, 0x2A3B, 0x4C5D, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01}};
const CLSID kOtherClass = {0x1B7E0C11, 0x2A3B, 0x4C5D, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x02}};
// No object here answers this IID, so asking for it makes a registered maker fail.
const IID kPrivateIid = {0x1B7E0C11, 0x2A3B, 0x4C5D, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x03}};

// An object that knows only IUnknown and tells which factory made it.
struct CTestObject final : ComObject<ComInterface<IUnknown>> {
    explicit CTestObject(int maker) : maker(maker) {}
    int maker;
};

// A new object has no references, so the maker holds one while it queries. On success the count
// goes 1, 2, 1 and the caller owns what is left; on failure the final Release brings it to 0 and
// destroys the object.
ClassRegistration::Maker MakerNumbered(int maker) {
    return [maker](REFIID iid, void** object) {
        auto* made = new CTestObject(maker);
        made->AddRef();
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    };
}

// Valid only for objects built by MakerNumbered, since the cast is not checked.
int MakerOf(IUnknown* object) { return static_cast<CTestObject*>(object)->maker; }

void* const kGarbage = reinterpret_cast<void*>(0x1234);

}  // namespace

TEST(ComApartment, CountsInitialisationsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    HRESULT onOtherThread = E_FAIL;
    // Runs while the first thread holds two initialisations; S_OK instead of S_FALSE shows that
    // the new thread counts from zero.
    std::thread([&] {
        onOtherThread = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(onOtherThread, S_OK);
    CoUninitialize();
    CoUninitialize();
    // S_OK means that the two calls before it brought the count back to zero; one left over would
    // give S_FALSE.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    CoUninitialize();  // one too many is harmless
    // Had the extra call pushed the count below zero, this would not be a plain first
    // initialisation.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(ComApartment, RefusesAReservedArgument) {
    int reserved = 0;
    EXPECT_EQ(CoInitialize(&reserved), E_INVALIDARG);
    // S_OK instead of S_FALSE shows that the refused call was not counted.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(ClassRegistry, UnregisteredClassIsNotRegistered) {
    void* object = kGarbage;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    // A failed creation must clear the out pointer, so a caller never sees the old value.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST(ClassRegistry, RegisteredFactoryMakesTheObject) {
    ClassRegistration registration(kTestClass, MakerNumbered(1));
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(MakerOf(object), 1);
    // Zero left means that the caller held the only reference and that creation kept none.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(registration.created(), 1);
    void* other = kGarbage;
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IUnknown, &other), REGDB_E_CLASSNOTREG);
}

TEST(ClassRegistry, RefusesAggregationWithoutAskingTheFactory) {
    ClassRegistration registration(kTestClass, MakerNumbered(1));
    CTestObject outer(0);
    void* object = kGarbage;
    EXPECT_EQ(CoCreateInstance(kTestClass, &outer, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // The request is turned down before the maker is called, so nothing is counted as created.
    EXPECT_EQ(registration.created(), 0);
}

TEST(ClassRegistry, PassesOnTheFactoryFailureWithANullObject) {
    ClassRegistration registration(kTestClass, MakerNumbered(1));
    void* object = kGarbage;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kPrivateIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

// The class is registered as a local server only. An in-process request shares no context with it
// and misses, while CLSCTX_ALL includes the local server and finds it.
TEST(ClassRegistry, MatchesTheClassContext) {
    ClassRegistration registration(kTestClass, MakerNumbered(1), CLSCTX_LOCAL_SERVER);
    void* object = kGarbage;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

TEST(ClassRegistry, NewestRegistrationWinsAndRevokingRestoresTheOlder) {
    ClassRegistration real(kTestClass, MakerNumbered(1));
    IUnknown* object = nullptr;
    {
        // The inner block ends this registration, so the later creation must fall back to maker 1.
        ClassRegistration fake(kTestClass, MakerNumbered(2));
        ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
                  S_OK);
        EXPECT_EQ(MakerOf(object), 2);
        object->Release();
    }
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(MakerOf(object), 1);
    object->Release();
}

TEST(ClassRegistry, RevokeAnswersForUnknownCookiesAndOnlyOnce) {
    const HRESULT CO_E_OBJNOTREG = MakeHResult(0x800401FBu);
    EXPECT_EQ(CoRevokeClassObject(0xDEAD), CO_E_OBJNOTREG);
    CTestObject classObject(0);
    // The test's own reference keeps this stack object from reaching zero, and so from being
    // deleted, when the registry gives up its reference.
    classObject.AddRef();
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &classObject, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(classObject.references(), 2);  // the registry holds a reference
    // The class object is no factory: creation fails with its answer.
    void* object = kGarbage;
    // Creation needs a class factory, but this object knows only IUnknown, and its E_NOINTERFACE
    // is passed on.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(classObject.references(), 1);
    // A cookie is used up by its first revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

TEST(ClassRegistry, RefusesMissingArguments) {
    DWORD cookie = 0;
    CTestObject classObject(0);
    EXPECT_EQ(CoRegisterClassObject(kTestClass, nullptr, CLSCTX_ALL, REGCLS_MULTIPLEUSE, &cookie), E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(kTestClass, &classObject, CLSCTX_ALL, REGCLS_MULTIPLEUSE, nullptr), E_INVALIDARG);
    // Neither refused registration may keep a reference to the object.
    EXPECT_EQ(classObject.references(), 0);
}

// Of the eight threads, the four even ones create 500 objects each while the odd ones keep adding
// and removing another class. The registry must serve both without losing a request or mixing the
// classes.
TEST(ClassRegistry, CreatesFromManyThreadsWhileOthersRegister) {
    ClassRegistration registration(kTestClass, MakerNumbered(1));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is copied because the loop variable changes while the threads run; the
        // failure counter is shared and therefore atomic.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 500; ++i) {
                if (t % 2) {
                    ClassRegistration other(kOtherClass, MakerNumbered(2));
                    continue;
                }
                IUnknown* object = nullptr;
                if (CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                     reinterpret_cast<void**>(&object)) != S_OK)
                    ++failures;
                else
                    object->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Creations from several threads must all be counted: 4 x 500 = 2000.
    EXPECT_EQ(registration.created(), 4 * 500);
}
