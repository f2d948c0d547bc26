// Disc properties: boot image step, write speed and volume label, through recording fakes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <platform/console.h>

#include "mastering/boot_image.h"
#include "mastering/disc_properties.h"
#include "mastering/load_boot_image.h"
#include "records/options.h"
#include "support/child_process.h"
#include "support/fake_imapi.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// An image of `size` bytes whose little-endian word at offset 24 is `word` (when it fits), and
// whose other bytes are a recognisable pattern.
std::string MakeImage(size_t size, unsigned word) {
    std::string image(size, '\0');
    // The letters run from A to W and repeat every 23 bytes. As 23 shares no factor with 512, data
    // copied from the wrong sector shows: one sector further on, the letter has moved by 6.
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<char>('A' + i % 23);
    if (size > 24) image[24] = static_cast<char>(word & 0xFF);
    if (size > 25) image[25] = static_cast<char>(word >> 8);
    return image;
}

std::string StreamContents(const FakeStream* stream) { return std::string(stream->bytes.begin(), stream->bytes.end()); }

// Gives each test a fake system with recorder "e" and freshly reset Options, which the whole
// process shares. The label is set up in both forms, as a BSTR argument and as narrow text in
// Options, and the two must agree.
class DiscPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        recorder = fake.AddRecorder("e");
        label = SysAllocString(u"DATA");
        lstrcpynA(Options.volumeLabel, "DATA", sizeof Options.volumeLabel);
    }
    // The label stays the fixture's to free: SetDiscProperties only borrows it, and a test may
    // pass the same one twice.
    void TearDown() override { SysFreeString(label); }

    // Runs SetDiscProperties with the console captured; returns what it printed.
    std::string SetProperties() {
        // The capture ends only if SetDiscProperties returns. Cases in which it ends the run
        // therefore go through RunInChild instead.
        ConsoleCaptureBegin();
        SetDiscProperties(recorder, fake.joliet, label);
        return ConsoleCaptureEnd();
    }

    FakeImapi fake;
    FakeRecorder* recorder = nullptr;
    BSTR label = nullptr;
    TempDir dir;
};

// One image and what is expected of it. The emulationType is the number written to the bag: 0 for
// none, 1 for 1.2 MB, 2 for 1.44 MB and 3 for 2.88 MB.
struct BootCase {
    const char* name;
    size_t size;
    unsigned word;
    int emulationType;
    size_t streamBytes;  // what the stream receives: the image, or the image and three times its size of zeros
};

// How a case shows in test names and reports: readable, and the same in every build.
void PrintTo(const BootCase& c, std::ostream* out) {
    *out << c.name << ": " << c.size << " bytes, word " << c.word;
}

// Floppy images keep their size in the stream, and the others grow fourfold, 2048 bytes to 8192
// and 25 to 100. The word 0x0112 has 18 as its low byte, so it would pass for a floppy if only one
// byte were read. A file of 25 bytes cuts the word in half, and then no floppy is recognised.
const BootCase kBootCases[] = {
    {"floppy144", 1474560, 18, 2, 1474560},
    {"floppy12", 1228800, 15, 1, 1228800},
    {"noEmulation", 2048, 0x3F, 0, 8192},
    {"wordAbove255", 2048, 0x0112, 0, 8192},
    {"floppy288", 2949120, 36, 3, 2949120},
    {"shorterThan26", 25, 18, 0, 100},
    {"wordTruncated", 25, 15, 0, 100},
};

class BootImageCaseTest : public DiscPropertiesTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootImageCaseTest, DetectsTheTypeAndCopiesTheImage) {
    const BootCase& c = GetParam();
    std::string image = MakeImage(c.size, c.word);
    Options.bootImageGiven = true;
    Options.bootImagePath = dir.WriteFile("boot.img", image);

    EXPECT_EQ("", SetProperties());

    // The padding is zeros after the image: 8192 - 2048 = 6144 of them for a 2048-byte image, none
    // for a floppy.
    std::string expected = image + std::string(c.streamBytes - image.size(), '\0');
    EXPECT_EQ(expected.size(), fake.joliet->bootStream->bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of image; the sizes
    // are reported by the check before.
    EXPECT_TRUE(expected == StreamContents(fake.joliet->bootStream));
    EXPECT_TRUE(fake.log->Contains(
        "JolietBag.WriteMultiple(VolumeName=BSTR:Volume,PlaceBootImageOnDisc=BOOL:-1,BootImagePlatform=UI1:0,"
        "BootImageEmulationType=UI1:" + std::to_string(c.emulationType) + ";first=2)"));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Images, BootImageCaseTest, ::testing::ValuesIn(kBootCases),
                         [](const ::testing::TestParamInfo<BootCase>& info) { return info.param.name; });

TEST_F(DiscPropertiesTest, BootStepReadsFiveNamesWritesFourThenTheLabelStays) {
    Options.bootImageGiven = true;
    Options.bootImagePath = dir.WriteFile("boot.img", MakeImage(1474560, 18));
    SetProperties();

    // The prefix takes in both the format's calls and its bag's, but not the stream's, which are
    // logged under BootImage.
    std::vector<std::string> bagCalls = fake.log->EntriesStartingWith("Joliet");
    std::vector<std::string> expected = {
        "Joliet.GetJolietProperties()",
        "JolietBag.ReadMultiple(VolumeName,PlaceBootImageOnDisc,BootImagePlatform,BootImageEmulationType,BootImage)",
        "JolietBag.WriteMultiple(VolumeName=BSTR:Volume,PlaceBootImageOnDisc=BOOL:-1,BootImagePlatform=UI1:0,"
        "BootImageEmulationType=UI1:2;first=2)",
        "Joliet.SetJolietProperties(own bag)",
        "JolietBag.Release -> 1",
        "Joliet.GetJolietProperties()",
        "JolietBag.WriteMultiple(VolumeName=BSTR:DATA;first=2)",
        "Joliet.SetJolietProperties(own bag)",
        "JolietBag.Release -> 1",
    };
    // BootImage is read to obtain the stream but is not among the four values written back. Each
    // step fetches the bag anew, hands it back and then releases it; the count of 1 that remains
    // is the fake's own reference.
    EXPECT_EQ(expected, bagCalls);
    EXPECT_EQ(std::u16string(u"DATA"), fake.joliet->properties->Value(u"VolumeName").bstrVal);
    // The reference the read handed out with the stream is given back: the bag's and the fake's remain.
    EXPECT_EQ(2, fake.joliet->bootStream->refCount());
}

// What cannot be a boot image ends the run with the format's code for an unusable image, as the
// format's own refusal would, and standard error names the path and the reason. A FIFO is not
// waited on (the alarm would end the child).
TEST_F(DiscPropertiesTest, AnImageThatCannotBootEndsTheRunNamingItsPathAndReason) {
    // Opening a FIFO for reading normally blocks until a writer appears, so this path would hang a
    // plain open.
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    struct Case {
        std::string path;
        std::string reason;
        HRESULT writeResult = S_OK;
    } cases[] = {
        {dir.path() + "/missing.img", "cannot open the boot image: The system cannot find the file specified."},
        {"", "no file was named after -i:"},
        {dir.MakeDir("folder"), "the boot image is a folder, not a file"},
        {fifo, "the boot image is not a file (a FIFO, a socket or a character device cannot be one)"},
        {"/dev/null", "the boot image is not a file (a FIFO, a socket or a character device cannot be one)"},
        {dir.WriteFile("empty.img", ""), "the boot image is empty"},
        {dir.WriteFile("short144.img", MakeImage(1474560 - 512, 18)),
         "its boot sector describes a 1.44 MB floppy (18 sectors per track), whose image has 1474560 bytes, "
         "but this one has 1474048"},
        {dir.WriteFile("short288.img", MakeImage(1474560, 36)),
         "its boot sector describes a 2.88 MB floppy (36 sectors per track), whose image has 2949120 bytes, "
         "but this one has 1474560"},
        {dir.WriteFile("long12.img", MakeImage(1228801, 15)),
         "its boot sector describes a 1.2 MB floppy (15 sectors per track), whose image has 1228800 bytes, "
         "but this one has 1228801"},
        {dir.WriteFile("loader.bin", MakeImage(2048, 0)),
         "the boot image is larger than the disc-mastering engine accepts (8192 bytes to hand over)", STG_E_MEDIUMFULL},
    };
    // The floppy rows are refused for a size that disagrees with the boot sector, even by one byte
    // (1228801 against 1228800). The last row is a valid image whose 2048 bytes grow to 8192 and
    // are then refused by the stream itself.
    for (const Case& c : cases) {
        // Set anew for each case, before the child starts, so that one row's result does not carry
        // over to the next.
        fake.joliet->bootStream->results["Write"] = c.writeResult;
        ChildResult run = RunInChild([&] {
            alarm(10);
            ResetProgramState();
            Options.bootImageGiven = true;
            Options.bootImagePath = c.path;
            SetDiscProperties(recorder, fake.joliet, label);
            return 0;
        });
        EXPECT_EQ(IMAPI_E_INVALIDIMAGE, run.wholeStatus) << c.path;
        EXPECT_EQ("The staged image is not suitable for a burn. It has been corrupted or cleared and has no usable "
                  "content. ",
                  run.output)
            << c.path;
        // An empty path leaves nothing to name, so the message says "boot image" in its place.
        std::string named = c.path.empty() ? "boot image" : c.path;
        EXPECT_NE(std::string::npos, run.errors.find(": " + named + ": " + c.reason + "\n")) << run.errors;
    }
}

TEST_F(DiscPropertiesTest, BootImageValueThatIsNoStreamIsNotCalledThrough) {
    // A zeroed PROPVARIANT has the type VT_EMPTY, so the bag's read succeeds but the value holds
    // no stream pointer to write through.
    PROPVARIANT empty = {};
    fake.joliet->properties->Preset(u"BootImage", empty);
    Options.bootImageGiven = true;
    Options.bootImagePath = dir.WriteFile("boot.img", MakeImage(2048, 0));
    SetProperties();
    EXPECT_TRUE(fake.log->Contains("Joliet.SetJolietProperties(own bag)"));
    EXPECT_TRUE(fake.joliet->bootStream->bytes.empty());
}

TEST_F(DiscPropertiesTest, WithoutBootImageOnlyTheLabelTouchesTheJolietBag) {
    SetProperties();
    std::vector<std::string> expected = {"Joliet.GetJolietProperties()",
                                         "JolietBag.WriteMultiple(VolumeName=BSTR:DATA;first=2)",
                                         "Joliet.SetJolietProperties(own bag)", "JolietBag.Release -> 1"};
    EXPECT_EQ(expected, fake.log->EntriesStartingWith("Joliet"));
}

TEST_F(DiscPropertiesTest, SpeedIsWrittenUnchangedUnlessMinusOne) {
    // Only exactly -1 leaves the speed alone; other negative values are written as they are. The
    // smallest LONG is spelled as a subtraction because the literal 2147483648 does not fit a
    // 32-bit int before the minus applies.
    const struct {
        LONG speed;
        const char* write;  // nullptr: the recorder's bag is not touched
    } cases[] = {{-1, nullptr}, {0, "I4:0"}, {-5, "I4:-5"}, {8, "I4:8"}, {-2147483647 - 1, "I4:-2147483648"}};
    for (const auto& c : cases) {
        // A fresh fake for each speed keeps the calls of earlier rounds out of the compared log.
        FakeImapi system;
        recorder = system.AddRecorder("e");
        Options.writeSpeed = c.speed;
        ConsoleCaptureBegin();
        SetDiscProperties(recorder, system.joliet, label);
        ConsoleCaptureEnd();
        std::vector<std::string> calls = system.log->EntriesStartingWith("Recorder");
        if (c.write == nullptr) {
            EXPECT_TRUE(calls.empty()) << c.speed;
            continue;
        }
        std::vector<std::string> expected = {"Recorder e.GetRecorderProperties()",
                                             "RecorderBag e.WriteMultiple(WriteSpeed=" + std::string(c.write) +
                                                 ";first=2)",
                                             "Recorder e.SetRecorderProperties(own bag)", "RecorderBag e.Release -> 1"};
        EXPECT_EQ(expected, calls) << c.speed;
    }
}

TEST_F(DiscPropertiesTest, PropertyFailuresArePrintedOnlyWhenVerbose) {
    recorder->results["SetRecorderProperties"] = IMAPI_E_DEVICE_NOPROPERTIES;
    fake.joliet->results["SetJolietProperties"] = E_INVALIDARG;
    Options.writeSpeed = 48;
    EXPECT_EQ("", SetProperties());
    Options.verbose = true;
    // Both lines appear, speed first, so a refused speed does not keep the label from being tried.
    // The same failures printed nothing in the run before, when verbose was off.
    EXPECT_EQ("Failed to set recorder speed to 48\nFailed to set volume label to DATA\n", SetProperties());
}

// Each step of a property write can fail; the failure is the result and the bag is given back.
TEST(SetPropertyTest, AnswersTheFirstFailureAndReleasesTheBag) {
    const char* steps[] = {"GetRecorderProperties", "WriteMultiple", "SetRecorderProperties"};
    for (const char* step : steps) {
        FakeImapi fake;
        FakeRecorder* recorder = fake.AddRecorder("e");
        // WriteMultiple belongs to the property bag and the other two steps to the recorder, so
        // the failure has to be planted on the matching object.
        if (std::string(step) == "WriteMultiple")
            recorder->properties->results[step] = STG_E_ACCESSDENIED;
        else
            recorder->results[step] = STG_E_ACCESSDENIED;
        PROPVARIANT value = {};
        value.vt = VT_I4;
        value.lVal = 4;
        EXPECT_EQ(STG_E_ACCESSDENIED, SetRecorderProperty(recorder, u"WriteSpeed", value)) << step;
        // One reference is the fake's own; a bag that was fetched and not released would leave 2.
        EXPECT_EQ(1, recorder->properties->refCount()) << step;
        // The hand back is logged even when it fails, so it shows up only for the last step; after
        // an earlier failure it must not be tried.
        bool handedBack = fake.log->Contains("Recorder e.SetRecorderProperties(own bag)");
        EXPECT_EQ(std::string(step) == "SetRecorderProperties", handedBack) << step;
    }
}

TEST(SetPropertyTest, JolietPropertyFollowsTheSameSteps) {
    FakeImapi fake;
    fake.joliet->results["GetJolietProperties"] = E_OUTOFMEMORY;
    // Makes the failing call hand out a bag all the same. The count of 1 below shows that this bag
    // is released too, though the call that gave it failed.
    fake.joliet->bagOnFailure = true;
    PROPVARIANT value = {};
    EXPECT_EQ(E_OUTOFMEMORY, SetJolietProperty(fake.joliet, u"VolumeName", value));
    EXPECT_EQ(1, fake.joliet->properties->refCount());
    EXPECT_FALSE(fake.log->Contains("Joliet.SetJolietProperties(own bag)"));
}

TEST(LoadBootImageTest, AnswersTheWriteResultOrFailForAnUnopenableFile) {
    TempDir dir;
    std::string path = dir.WriteFile("boot.img", "0123456789");
    FakeImapi fake;
    FakeStream* stream = fake.joliet->bootStream;
    // The last argument asks for padding to four times the size: with true the 10 bytes become one
    // write of 40, as the log shows below. A missing file and a folder both answer E_FAIL, while a
    // refused write answers the stream's own code.
    EXPECT_EQ(E_FAIL, LoadBootImage((dir.path() + "/none").c_str(), stream, false));
    EXPECT_EQ(E_FAIL, LoadBootImage(dir.path().c_str(), stream, false));
    stream->results["Write"] = STG_E_MEDIUMFULL;
    EXPECT_EQ(STG_E_MEDIUMFULL, LoadBootImage(path.c_str(), stream, true));
    EXPECT_TRUE(fake.log->Contains("BootImage.Write(40)"));
}

// Four times 1 GiB does not fit the stream's 32-bit count: refused, never a short buffer overrun.
TEST(LoadBootImageTest, RefusesAnImageWhosePaddedSizeDoesNotFitThirtyTwoBits) {
    TempDir dir;
    std::string path = dir.WriteFile("huge.img", "");
    // Truncating upwards gives a file of 1 GiB without writing its data. Four times 0x40000000 is
    // 2 to the power of 32, which would wrap to 0 in a 32-bit count.
    ASSERT_EQ(0, truncate(path.c_str(), 0x40000000));
    FakeImapi fake;
    EXPECT_EQ(E_FAIL, LoadBootImage(path.c_str(), fake.joliet->bootStream, true));
    EXPECT_TRUE(fake.log->EntriesStartingWith("BootImage.Write").empty());
}

TEST(LoadBootImageTest, WritesFromTheStreamsStartOverWhatWasThere) {
    TempDir dir;
    std::string path = dir.WriteFile("boot.img", "abc");
    FakeImapi fake;
    FakeStream* stream = fake.joliet->bootStream;
    // The stream starts with six old bytes and its position at their end. Writing from there would
    // give "xxxxxxabc"; going back to the start gives "abcxxx", with the old tail left in place
    // because the stream is not shortened.
    stream->bytes.assign(6, 'x');
    stream->position = 6;
    EXPECT_EQ(S_OK, LoadBootImage(path.c_str(), stream, false));
    EXPECT_EQ(std::string("abcxxx"), StreamContents(stream));
}

TEST(EmulationTypeTest, ReadsTheWordAtOffset24) {
    TempDir dir;
    // 26 bytes is the smallest size that holds the whole word. Detection does not compare the size
    // with the floppy type; that refusal belongs to SetDiscProperties.
    EXPECT_EQ(kBoot144Floppy, DetectEmulationType(dir.WriteFile("a", MakeImage(26, 18)).c_str()));
    EXPECT_EQ(kBoot12Floppy, DetectEmulationType(dir.WriteFile("b", MakeImage(26, 15)).c_str()));
    EXPECT_EQ(kBoot288Floppy, DetectEmulationType(dir.WriteFile("e", MakeImage(26, 36)).c_str()));
    // 18 << 8 puts 0 at offset 24 and 18 at offset 25, so reading the word in the wrong byte order
    // would find a floppy here.
    EXPECT_EQ(kBootNoEmulation, DetectEmulationType(dir.WriteFile("c", MakeImage(26, 18 << 8)).c_str()));
    EXPECT_EQ(kBootNoEmulation, DetectEmulationType(dir.WriteFile("d", MakeImage(25, 18)).c_str()));
    // A file that cannot be opened counts as no emulation; this function has no separate error
    // answer.
    EXPECT_EQ(kBootNoEmulation, DetectEmulationType((dir.path() + "/none").c_str()));
}

// ---- Failures that end the run ------------------------------------------------------------------------

struct BootFailure {
    const char* name;
    const char* object;  // "Joliet" or "JolietBag"
    const char* method;
    HRESULT result;
    const char* message;
};

void PrintTo(const BootFailure& c, std::ostream* out) { *out << c.object << "." << c.method << " fails"; }

// The first two codes have messages of their own, while STG_E_ACCESSDENIED falls back to the
// general text with its value in hexadecimal.
const BootFailure kBootFailures[] = {
    {"handBack", "Joliet", "SetJolietProperties", IMAPI_E_INVALIDIMAGE,
     "The staged image is not suitable for a burn. It has been corrupted or cleared and has no usable content. "},
    {"readBag", "Joliet", "GetJolietProperties", IMAPI_E_NOTOPENED, "A call to IDiscMaster::Open has not been made."},
    {"readValues", "JolietBag", "ReadMultiple", STG_E_ACCESSDENIED, "Error occured: 80030005"},
};

class BootFailureTest : public ::testing::TestWithParam<BootFailure> {};

TEST_P(BootFailureTest, EndsTheRunWithTheMessageAndTheResult) {
    const BootFailure& c = GetParam();
    TempDir dir;
    std::string image = dir.WriteFile("boot.img", MakeImage(2048, 0));
    FakeImapi fake;
    FakeRecorder* recorder = fake.AddRecorder("e");
    // The casts give both branches of the conditional one type, the common base, which the
    // compiler would not pick for two different pointer types.
    FakeObject* target = std::string(c.object) == "Joliet" ? static_cast<FakeObject*>(fake.joliet)
                                                          : static_cast<FakeObject*>(fake.joliet->properties);
    target->results[c.method] = c.result;
    fake.joliet->bagOnFailure = true;  // a stale bag handed out with the failure is not used either
    // These failures end the process from inside SetDiscProperties, so the call runs in a child,
    // whose status is compared as the full HRESULT. Returning 0 would mean that the failure had
    // been passed over.
    ChildResult run = RunInChild([&] {
        ResetProgramState();
        Options.bootImageGiven = true;
        Options.bootImagePath = image;
        BSTR label = SysAllocString(u"DATA");
        SetDiscProperties(recorder, fake.joliet, label);
        return 0;
    });
    EXPECT_EQ(c.message, run.output);
    EXPECT_EQ(c.result, run.wholeStatus);
    // Nothing after the failing call: no label write, no speed.
    EXPECT_FALSE(fake.log->Contains("JolietBag.WriteMultiple(VolumeName=BSTR:DATA;first=2)"));
}

INSTANTIATE_TEST_SUITE_P(Steps, BootFailureTest, ::testing::ValuesIn(kBootFailures),
                         [](const ::testing::TestParamInfo<BootFailure>& info) { return info.param.name; });

}  // namespace
