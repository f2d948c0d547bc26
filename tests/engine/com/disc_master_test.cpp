// The disc master's contract: registration, open/close, formats, recorders and misuse codes.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "platform/imapi/engine.h"
#include "platform/imapi/com/disc_recorder.h"
#include "support/fake_imapi.h"
#include "support/temp_device_map.h"
#include "support/test_environment.h"

namespace {

// The recorder hands out a BSTR that the caller must free. Its length comes from SysStringLen, and
// each 16-bit unit is cut to one char, which keeps ASCII paths intact and would mangle others.
std::string PathOf(IDiscRecorder* recorder) {
    BSTR path = nullptr;
    EXPECT_EQ(S_OK, recorder->GetPath(&path));
    std::string text;
    for (UINT i = 0; i < SysStringLen(path); ++i) text.push_back(static_cast<char>(path[i]));
    SysFreeString(path);
    return text;
}

// Opens a master over ListRecorderDevices and collects the recorders' paths in the order the
// enumeration gives them, so that callers can compare order as well as content.
std::vector<std::string> EnumeratedPaths() {
    IDiscMaster* master = CDiscMaster::Create(ListRecorderDevices);
    EXPECT_EQ(S_OK, master->Open());
    IEnumDiscRecorders* recorders = nullptr;
    EXPECT_EQ(S_OK, master->EnumDiscRecorders(&recorders));
    std::vector<std::string> paths;
    IDiscRecorder* recorder = nullptr;
    ULONG fetched = 0;
    // At the end of the enumeration Next answers something other than S_OK, which ends the loop
    // before `recorder` is used again.
    while (recorders->Next(1, &recorder, &fetched) == S_OK && fetched == 1) {
        paths.push_back(PathOf(recorder));
        recorder->Release();
    }
    recorders->Release();
    master->Release();
    return paths;
}

TEST(DiscMaster, IsCreatedThroughTheClassRegistryOnceRegistered) {
    RegisterDiscMasteringEngine();
    IDiscMaster* master = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MSDiscMasterObj, nullptr, CLSCTX_ALL, IID_IDiscMaster,
                                     reinterpret_cast<void**>(&master)));
    // Starts as a non-null value, so that the null check below proves the refused QueryInterface
    // cleared the pointer.
    IStorage* storage = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(E_NOINTERFACE, master->QueryInterface(IID_IStorage, reinterpret_cast<void**>(&storage)));
    EXPECT_EQ(nullptr, storage);
    // A count of zero shows that neither the registry nor the class factory kept a reference to
    // the master it made.
    EXPECT_EQ(0u, master->Release());
}

// Walks one master through its states in order: unopened, open without a format, open with a
// format but no recorder, and closed. Each answer depends on the calls before it, so the lines
// can't be reordered.
TEST(DiscMaster, AnswersNotOpenedBeforeOpenAndAlreadyOpenAfter) {
    IDiscMaster* master = CDiscMaster::Create(ListRecorderDevices);
    void* format = nullptr;
    IEnumDiscRecorders* recorders = nullptr;
    EXPECT_EQ(IMAPI_E_NOTOPENED, master->SetActiveDiscMasterFormat(IID_IJolietDiscMaster, &format));
    EXPECT_EQ(IMAPI_E_NOTOPENED, master->EnumDiscRecorders(&recorders));
    EXPECT_EQ(IMAPI_E_NOTOPENED, master->RecordDisc(FALSE, FALSE));
    EXPECT_EQ(IMAPI_E_NOTOPENED, master->Close());
    EXPECT_EQ(S_OK, master->Open());
    EXPECT_EQ(IMAPI_E_ALREADYOPEN, master->Open());
    IID active;
    EXPECT_EQ(IMAPI_E_NOACTIVEFORMAT, master->GetActiveDiscMasterFormat(&active));
    // Neither a format nor a recorder is set here, and the missing format is what gets reported.
    // Once a format is active, the same call below reports the missing recorder.
    EXPECT_EQ(IMAPI_E_NOACTIVEFORMAT, master->RecordDisc(FALSE, FALSE));
    EXPECT_EQ(E_NOINTERFACE, master->SetActiveDiscMasterFormat(IID_IStorage, &format));
    EXPECT_EQ(nullptr, format);
    ASSERT_EQ(S_OK, master->SetActiveDiscMasterFormat(IID_IJolietDiscMaster, &format));
    EXPECT_EQ(S_OK, master->GetActiveDiscMasterFormat(&active));
    EXPECT_TRUE(active == IID_IJolietDiscMaster);
    EXPECT_EQ(IMAPI_E_NOACTIVERECORDER, master->RecordDisc(FALSE, FALSE));
    EXPECT_EQ(S_OK, master->Close());
    // The format object outlives Close because the test still holds a reference to it, but its
    // calls now answer that the master is not open.
    IJolietDiscMaster* joliet = static_cast<IJolietDiscMaster*>(format);
    LONG size = 0;
    EXPECT_EQ(IMAPI_E_NOTOPENED, joliet->GetDataBlockSize(&size));
    joliet->Release();
    master->Release();
}

// Both refusals, for a foreign recorder and for null, must leave the harness's own recorder
// active, which the last lines check.
TEST(DiscMaster, RefusesARecorderItDidNotEnumerate) {
    EngineHarness engine({std::make_shared<FakeDevice>()});
    FakeRecorder* foreign = new FakeRecorder("r", "/dev/other", std::make_shared<FakeCallLog>());  // count 1
    EXPECT_EQ(E_INVALIDARG, engine.master->SetActiveDiscRecorder(foreign));
    foreign->Release();
    EXPECT_EQ(E_POINTER, engine.master->SetActiveDiscRecorder(nullptr));
    IDiscRecorder* active = nullptr;
    ASSERT_EQ(S_OK, engine.master->GetActiveDiscRecorder(&active));
    EXPECT_EQ(engine.recorder, active);
    // GetActiveDiscRecorder handed out a reference of its own, which is given back here.
    active->Release();
}

// The sink lives on the stack, so the master must have dropped its reference before the test
// returns. The count goes from 1 after advising to 0 after unadvising.
TEST(DiscMaster, ProgressSinksAreHeldUntilUnadvised) {
    EngineHarness engine({std::make_shared<FakeDevice>()});
    LoggingSink sink;
    UINT_PTR cookie = 0;
    ASSERT_EQ(S_OK, engine.master->ProgressAdvise(&sink, &cookie));
    EXPECT_EQ(1, sink.references());
    // A cookie that was never given out is refused and removes nothing: the real cookie still
    // works on the next line.
    EXPECT_EQ(E_INVALIDARG, engine.master->ProgressUnadvise(cookie + 1));
    EXPECT_EQ(S_OK, engine.master->ProgressUnadvise(cookie));
    EXPECT_EQ(0, sink.references());
}

TEST(DiscMaster, RecordsThroughAnyRecorderDeviceAndEjectsWhenAsked) {
    auto device = std::make_shared<FakeDevice>();
    EngineHarness engine({device});
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(u"a.txt", "abc");
    ASSERT_EQ(S_OK, engine.Stage(top));
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, TRUE));
    // The eject falls between the write and the close, while the device is still open.
    EXPECT_EQ((std::vector<std::string>{"Open", "Write", "Eject", "Close"}), device->calls);
    // The image is whole 2048-byte sectors, and ISO 9660 leaves the first 16 of them (32768 bytes)
    // to the system area, so a real image must be longer than that.
    EXPECT_EQ(0u, device->written.size() % 2048);
    EXPECT_GT(device->written.size(), 16u * 2048);
}

TEST(DiscMaster, SimulationBuildsTheImageButWritesNothing) {
    auto device = std::make_shared<FakeDevice>();
    EngineHarness engine({device});
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(u"a.txt", "abc");
    ASSERT_EQ(S_OK, engine.Stage(top));
    // The first argument asks for a simulation, the second for an eject. The device is opened and
    // closed with no write between.
    ASSERT_EQ(S_OK, engine.master->RecordDisc(TRUE, FALSE));
    EXPECT_EQ((std::vector<std::string>{"Open", "Close"}), device->calls);
}

// Nothing staged (no AddData, a storage that yields nothing, or content already recorded): the
// recording is refused before the device is touched, and standard error says why.
TEST(DiscMaster, AnEmptyStagedImageIsRefusedWithoutTouchingTheDevice) {
    auto device = std::make_shared<FakeDevice>();
    EngineHarness engine({device});
    // The order matters: the first two rounds rely on nothing having been staged yet, and the last
    // one records successfully before it tries again.
    for (const char* staged : {"nothing", "an empty storage", "recorded before"}) {
        if (std::string(staged) == "an empty storage") {
            ASSERT_EQ(S_OK, engine.Stage(TreeStorage::Create()));
        }
        if (std::string(staged) == "recorded before") {
            TreeStorage* top = TreeStorage::Create();
            top->AddBytes(u"a.txt", "abc");
            ASSERT_EQ(S_OK, engine.Stage(top));
            ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
        }
        // The successful recording of the last round left its own calls in the log; they must go
        // before the refusals are checked.
        device->calls.clear();
        // Simulated and real recordings are refused alike. An eject is asked for each time, so the
        // empty log below also shows that no eject took place.
        for (boolean simulate : {FALSE, TRUE}) {
            DiagnosticsCaptureBegin();
            EXPECT_EQ(IMAPI_E_INVALIDIMAGE, engine.master->RecordDisc(simulate, TRUE)) << staged;
            EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find(": /dev/fake0: nothing was staged")) << staged;
        }
        EXPECT_TRUE(device->calls.empty()) << staged;
    }
}

TEST(DiscRecorder, NeedsOpenExclusiveForMediaAndErase) {
    auto device = std::make_shared<FakeDevice>();
    CDiscRecorder* recorder = CDiscRecorder::Create(device);
    LONG type = -1, flags = -1;
    EXPECT_EQ(IMAPI_E_NOTOPENED, recorder->QueryMediaType(&type, &flags));
    EXPECT_EQ(IMAPI_E_NOTOPENED, recorder->Erase(TRUE));
    ASSERT_EQ(S_OK, recorder->OpenExclusive());
    EXPECT_EQ(S_OK, recorder->QueryMediaType(&type, &flags));
    EXPECT_EQ(MEDIA_CDDA_CDROM, type);
    EXPECT_EQ(MEDIA_WRITABLE | MEDIA_BLANK, flags);
    EXPECT_EQ(S_OK, recorder->Erase(TRUE));
    EXPECT_EQ(S_OK, recorder->Close());
    // The Erase tried before OpenExclusive left no trace here, so it was refused without reaching
    // the device.
    EXPECT_EQ((std::vector<std::string>{"Open", "Erase full", "Close"}), device->calls);
    recorder->Release();
}

TEST(DiscRecorder, WriteSpeedGoesToTheDeviceThroughThePropertyBag) {
    auto device = std::make_shared<FakeDevice>();
    CDiscRecorder* recorder = CDiscRecorder::Create(device);
    IPropertyStorage* bag = nullptr;
    ASSERT_EQ(S_OK, recorder->GetRecorderProperties(&bag));
    PROPVARIANT value;
    ASSERT_EQ(S_OK, ReadNamedValue(bag, u"MaxWriteSpeed", &value));
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(16, value.lVal);
    // Changing the bag is the first half of the job; SetRecorderProperties then passes the value
    // on to the device, as the speed of 4 below shows.
    WriteLong(bag, u"WriteSpeed", 4);
    EXPECT_EQ(S_OK, recorder->SetRecorderProperties(bag));
    bag->Release();
    EXPECT_EQ(4, device->speed);
    recorder->Release();
}

// The letters are mapped as y, x, a, yet x must come before y. The upper-case ISO ending counts,
// and the floppy image under a is left out, since the whole list is compared.
TEST(RecorderEnumeration, ImageRecordersFollowInLetterOrderWithTheirMapTargets) {
    TempDeviceMap map;
    std::string y = map.files().path() + "/y.iso";
    std::string x = map.files().path() + "/x.ISO";
    map.Map('y', y);
    map.Map('x', x);
    map.Map('a', map.files().WriteFile("floppy.img", ""));
    std::vector<std::string> paths = EnumeratedPaths();
    EXPECT_EQ((std::vector<std::string>{x, y}), paths);
}

TEST(RecorderEnumeration, WithoutImageRecordersInTheMapADefaultOneWritesInTheCurrentFolder) {
    TempDeviceMap map;
    char folder[4096];
    ASSERT_NE(nullptr, getcwd(folder, sizeof folder));
    std::vector<std::string> paths = EnumeratedPaths();
    ASSERT_FALSE(paths.empty());
    // Looks at the last path alone, so recorders listed ahead of the default one don't disturb the
    // test.
    EXPECT_EQ(std::string(folder) + "/quarrend.iso", paths.back());
}

}  // namespace
