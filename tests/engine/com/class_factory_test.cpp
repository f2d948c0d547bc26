// The disc master's class factory: one object for the process, which no release frees, so that
// the class registry's reference leaves nothing behind at exit.
#include "platform/imapi/com/class_factory.h"

#include <gtest/gtest.h>
#include <imapi.h>

#include "platform/imapi/engine.h"
#include "support/child_process.h"

namespace {

TEST(DiscMasterFactory, IsOneObjectThatOutlivesEveryRelease) {
    CDiscMasterFactory* factory = CDiscMasterFactory::Instance();
    EXPECT_EQ(factory, CDiscMasterFactory::Instance());
    ULONG held = factory->AddRef();
    EXPECT_EQ(held - 1, factory->Release());
    // More releases than references taken (a registry dropping its own) still leave it usable.
    factory->Release();
    IDiscMaster* master = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDiscMaster, reinterpret_cast<void**>(&master)));
    EXPECT_EQ(0u, master->Release());
    factory->AddRef();
}

TEST(DiscMasterFactory, AnswersOnlyItsInterfaces) {
    CDiscMasterFactory* factory = CDiscMasterFactory::Instance();
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IStorage, &object));
    EXPECT_EQ(nullptr, object);
    ASSERT_EQ(S_OK, factory->QueryInterface(IID_IClassFactory, &object));
    EXPECT_EQ(static_cast<IClassFactory*>(factory), object);
    factory->Release();
    IUnknown* outer = reinterpret_cast<IUnknown*>(factory);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IDiscMaster, &object));
}

// Registering the engine and ending the process normally leaves no memory behind; a sanitizer build
// turns a leak into a failed exit here.
TEST(DiscMasterFactory, RegisteringTheEngineLeavesNothingAtExit) {
    ChildResult child = RunInChild([] {
        RegisterDiscMasteringEngine();
        IDiscMaster* master = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_MSDiscMasterObj, nullptr, CLSCTX_ALL, IID_IDiscMaster,
                                      reinterpret_cast<void**>(&master));
        if (SUCCEEDED(hr)) master->Release();
        return SUCCEEDED(hr) ? 0 : 2;
    });
    EXPECT_EQ(0, child.shellStatus) << child.errors;
    ChildResult help = RunProgram(QUARREND_BINARY, {"-h"});
    EXPECT_EQ(0, help.shellStatus) << help.errors;
}

}  // namespace
