// The "-info" report: its lines, the early returns that print nothing, and its result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <platform/console.h>

#include "report/media_words.h"
#include "report/recorder_report.h"
#include "support/fake_imapi.h"
#include "support/test_environment.h"

namespace {

// Runs the report against a fake recorder, disc master and Joliet disc. A test changes the fakes'
// fields or injects a failing result under a method's name, then calls Report and checks the
// captured text, the result or the call log.
class RecorderReportTest : public ::testing::Test {
protected:
    void SetUp() override { recorder = fake.AddRecorder("e"); }

    // Capturing has to begin before the call and end after it, so the returned text is just what
    // this one report printed.
    std::string Report(HRESULT* result) {
        ConsoleCaptureBegin();
        *result = PrintRecorderInfo(recorder, fake.discMaster, fake.joliet, namePath);
        return ConsoleCaptureEnd();
    }
    std::string Report() {
        HRESULT ignored = S_OK;
        return Report(&ignored);
    }

    FakeImapi fake;
    FakeRecorder* recorder = nullptr;
    bool namePath = false;
};

TEST_F(RecorderReportTest, PrintsEveryLineAndAnswersTheBlockSizeResult) {
    recorder->vendor = "ACME";
    recorder->product = "Writer 52x";
    recorder->revision = "1.02";
    recorder->recorderType = RECORDER_CDR;
    recorder->mediaType = MEDIA_CDDA_CDROM;
    recorder->mediaFlags = MEDIA_WRITABLE | MEDIA_BLANK;
    // The report takes this count as the free blocks and adds the used ones for the disk size:
    // (1000 + 24) * 2048 / 1024 gives 2048 KB in total, and 1000 * 2048 / 1024 gives 2000 KB
    // available.
    fake.joliet->totalBlocks = 1000;
    fake.joliet->usedBlocks = 24;
    fake.joliet->blockSize = 2048;
    // Starts as a failure so that the S_OK checked below must come from the report.
    HRESULT result = E_FAIL;
    EXPECT_EQ("Recorder information: ACME Writer 52x 1.02\n"
              "Recorder Type: CD-R\n"
              "Media Type: CD-ROM Writable Blank \n"
              "Max recording speed for this media: 16X\n"
              "Total disk size: 2048 KB\n"
              "Available disk space: 2000 KB\n",
              Report(&result));
    EXPECT_EQ(S_OK, result);
}

TEST_F(RecorderReportTest, NamesTheDeviceOrFileBehindTheRecorderOnlyWhenAsked) {
    recorder->path = "/srv/discs/out.iso";
    std::string plain = Report();
    EXPECT_EQ(std::string::npos, plain.find("Recorder path:")) << plain;
    // Without the request the path is not even asked for, so leaving out the line is not enough to
    // pass.
    EXPECT_FALSE(fake.log->Contains("Recorder e.GetPath()"));

    namePath = true;
    std::string named = Report();
    EXPECT_NE(std::string::npos, named.find("Recorder information: Vendor Product 1.0\n"
                                            "Recorder path: /srv/discs/out.iso\n"
                                            "Recorder Type: CD-RW\n"))
        << named;

    // A path that cannot be had costs its own line and nothing more; the lines after it still
    // follow.
    recorder->results["GetPath"] = E_FAIL;
    std::string failed = Report();
    EXPECT_EQ(std::string::npos, failed.find("Recorder path:")) << failed;
    EXPECT_NE(std::string::npos, failed.find("Recorder Type: CD-RW\n")) << failed;
}

// The whole log is compared, so an added, missing or moved call fails. The speed is read before
// the exclusive hold although its line is printed after the media line. The hold ends with Close
// before the recorder is made active, and the Joliet sizes are asked after that. The property bag
// is released last, which leaves one reference.
TEST_F(RecorderReportTest, AsksInTheOrderOfTheExclusiveHold) {
    Report();
    std::vector<std::string> expected = {
        "Recorder e.GetRecorderProperties()", "RecorderBag e.ReadMultiple(MaxWriteSpeed)",
        "Recorder e.OpenExclusive()",         "Recorder e.GetDisplayNames()",
        "Recorder e.GetRecorderType()",       "Recorder e.QueryMediaType()",
        "Recorder e.Close()",                 "DiscMaster.SetActiveDiscRecorder(Recorder e)",
        "Joliet.GetTotalDataBlocks()",        "Joliet.GetUsedDataBlocks()",
        "Joliet.GetDataBlockSize()",          "RecorderBag e.Release -> 1",
    };
    EXPECT_EQ(expected, fake.log->Entries());
}

// Bit 0x1 gives Blank, 0x2 Rewritable and 0x4 Writable. Clear bits print Non-blank and
// Non-writable, while a clear 0x2 prints nothing. Bit 0x8 changes no word: 0xD reads the same as
// 0x5. Types 0, 5 and -1 share the wording for other discs.
TEST(MediaWordsTest, TypeWordThenFlagWordsEachWithItsBlank) {
    const struct {
        LONG type, flags;
        const char* words;
    } cases[] = {
        {1, 0x5, "CD-ROM Writable Blank "},
        {1, 0x7, "CD-ROM Writable Rewritable Blank "},
        {2, 0x0, "CDROM XA Non-writable Non-blank "},
        {3, 0x2, "Video CD Non-writable Rewritable Non-blank "},
        {0, 0x4, "CDROM - other Writable Non-blank "},
        {5, 0xD, "CDROM - other Writable Blank "},
        {-1, 0x8, "CDROM - other Non-writable Non-blank "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.words, DescribeMedia(c.type, c.flags)) << c.type << "/" << c.flags;
}

// Type 0 with a flag set is worded as another kind of disc in the table above, but with type and
// flags both zero the line reads "No media". Recorder type 7 is printed as CD-RW.
TEST_F(RecorderReportTest, MediaLineForNoMediaAndRecorderTypeWords) {
    recorder->mediaType = 0;
    recorder->mediaFlags = 0;
    recorder->recorderType = 7;
    std::string output = Report();
    EXPECT_NE(std::string::npos, output.find("\nMedia Type: No media\n"));
    EXPECT_NE(std::string::npos, output.find("\nRecorder Type: CD-RW\n"));
}

// Bytes are divided by 1024 with the rest dropped: 3 blocks of 500 are 1500 bytes, printed as 1
// KB. In the last case the sum of the blocks passes 32 bits and the product comes to just under
// 2^63, so both steps need 64-bit arithmetic.
TEST_F(RecorderReportTest, SizesRoundDownAndStayRightPastTwoGigabytes) {
    const struct {
        LONG freeBlocks, usedBlocks, blockSize;
        const char* lines;
    } cases[] = {
        {1000, 24, 2048, "Total disk size: 2048 KB\nAvailable disk space: 2000 KB\n"},
        {3, 0, 500, "Total disk size: 1 KB\nAvailable disk space: 1 KB\n"},
        {0, 0, 2048, "Total disk size: 0 KB\nAvailable disk space: 0 KB\n"},
        {2000000, 100000, 2048, "Total disk size: 4200000 KB\nAvailable disk space: 4000000 KB\n"},
        {2147483647, 2147483647, 2147483647,
         "Total disk size: 9007199246352384 KB\nAvailable disk space: 4503599623176192 KB\n"},
    };
    for (const auto& c : cases) {
        // A new set of fakes for each row keeps the counts of one row out of the next.
        FakeImapi system;
        recorder = system.AddRecorder("e");
        system.joliet->totalBlocks = c.freeBlocks;
        system.joliet->usedBlocks = c.usedBlocks;
        system.joliet->blockSize = c.blockSize;
        ConsoleCaptureBegin();
        PrintRecorderInfo(recorder, system.discMaster, system.joliet);
        std::string output = ConsoleCaptureEnd();
        EXPECT_NE(std::string::npos, output.find(c.lines)) << output;
    }
}

// Properties, speed and exclusive access are obtained before anything is printed, so a failure in
// one of them leaves the output empty and becomes the result.
TEST_F(RecorderReportTest, EarlyFailuresPrintNothingAndAnswerTheirResult) {
    const struct {
        bool onBag;
        const char* method;
    } cases[] = {{false, "GetRecorderProperties"}, {true, "ReadMultiple"}, {false, "OpenExclusive"}};
    for (const auto& c : cases) {
        FakeImapi system;
        recorder = system.AddRecorder("e");
        // The cast gives both branches one type, because the bag and the recorder are different
        // classes.
        FakeObject* target = c.onBag ? static_cast<FakeObject*>(recorder->properties) : recorder;
        target->results[c.method] = IMAPI_E_DEVICE_NOTPRESENT;
        HRESULT result = S_OK;
        ConsoleCaptureBegin();
        result = PrintRecorderInfo(recorder, system.discMaster, system.joliet);
        EXPECT_EQ("", ConsoleCaptureEnd()) << c.method;
        EXPECT_EQ(IMAPI_E_DEVICE_NOTPRESENT, result) << c.method;
        // One reference left means that the report gave back any it had taken on the bag, on the
        // failing path too.
        EXPECT_EQ(1, recorder->properties->refCount()) << c.method;
        // Exclusive access was not gained in these cases, so there is nothing to close.
        EXPECT_FALSE(system.log->Contains("Recorder e.Close()")) << c.method;
    }
}

// The two injected failures differ so that the result shows which one counts: the block size's is
// returned, not that of the total blocks.
TEST_F(RecorderReportTest, FailingBlockSizeStillPrintsTheSizesWithZeroAndIsTheResult) {
    fake.joliet->results["GetDataBlockSize"] = IMAPI_E_NOACTIVERECORDER;
    fake.joliet->results["GetTotalDataBlocks"] = E_FAIL;
    HRESULT result = S_OK;
    std::string output = Report(&result);
    EXPECT_NE(std::string::npos, output.find("Total disk size: 0 KB\nAvailable disk space: 0 KB\n"));
    EXPECT_EQ(IMAPI_E_NOACTIVERECORDER, result);
}

// Each failed query drops its own line, while failures of Close and of making the recorder active
// change nothing in the text. The 16X comes from the fake's own speed, as no test sets it.
TEST_F(RecorderReportTest, FailingNamesTypeAndMediaLeaveTheirLinesOut) {
    recorder->results["GetDisplayNames"] = E_FAIL;
    recorder->results["GetRecorderType"] = E_FAIL;
    recorder->results["QueryMediaType"] = E_FAIL;
    recorder->results["Close"] = E_FAIL;
    fake.discMaster->results["SetActiveDiscRecorder"] = E_FAIL;
    fake.joliet->totalBlocks = 1000;
    fake.joliet->usedBlocks = 24;
    EXPECT_EQ("Max recording speed for this media: 16X\n"
              "Total disk size: 2048 KB\n"
              "Available disk space: 2000 KB\n",
              Report());
}

TEST_F(RecorderReportTest, NullNamesPrintAsEmptyText) {
    recorder->nullDisplayNames = true;
    std::string output = Report();
    // Three blanks remain: one after the colon and one before each of the second and third names.
    // Position 0 makes this the first line.
    EXPECT_EQ(0u, output.find("Recorder information:   \n")) << output;
}

// Covers a speed value with no type at all and one that holds a string; both print 0X, and the
// line itself stays.
TEST_F(RecorderReportTest, SpeedThatIsMissingOrNoIntegerPrintsZero) {
    PROPVARIANT empty = {};
    recorder->properties->Preset(u"MaxWriteSpeed", empty);
    EXPECT_NE(std::string::npos, Report().find("Max recording speed for this media: 0X\n"));

    PROPVARIANT text = {};
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"fast");
    recorder->properties->Preset(u"MaxWriteSpeed", text);
    SysFreeString(text.bstrVal);
    EXPECT_NE(std::string::npos, Report().find("Max recording speed for this media: 0X\n"));
}

}  // namespace
