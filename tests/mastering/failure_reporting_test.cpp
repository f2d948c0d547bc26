/*
 * Checks how a failed HRESULT becomes a console message and then the end of the process. One list
 * of codes and texts drives the checks of PrintImapiError, which prints and reports whether the
 * code was known, and its first rows are also compared with HResultMessageTable itself.
 * ExitOnFailure ends the process, so it is run in child processes whose output and status are
 * examined afterwards. The status is looked at in two widths: the whole 32-bit code and the
 * narrower value a shell receives.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <imapi.h>

#include "mastering/failure_reporting.h"
#include "platform/console.h"
#include "platform/runtime_exit.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// One code with the exact text it must print. found is the expected return value of
// PrintImapiError; it is false for a code outside the table, although a text is printed for that
// as well.
struct Expected {
    uint32_t code;
    const char* output;
    bool found;
};

// Every row of the table, word for word, and codes around and outside it.
const Expected kMessages[] = {
    {0x8004020B, "A call to IDiscMaster::Open has not been made.", true},
    {0x8004020C, "A recorder object has not been initialized. ", true},
    {0x8004020D, "The user canceled the operation. ", true},
    {0x8004020E, "A generic error occurred. ", true},
    {0x8004020F, "There is no disc in the device. ", true},
    {0x80040210, "The media is not a type that can be used. ", true},
    {0x80040211, "The recorder does not support any properties. ", true},
    {0x80040212, "The device cannot be used or is already in use. ", true},
    {0x80040213, "The device is not present or has been removed. ", true},
    {0x80040214, "The recorder does not support an operation. ", true},
    {0x80040215, "The drive interface could not be initialized for writing. ", true},
    {0x80040216, "The drive interface could not be initialized for closing. ", true},
    {0x80040217, "An error occurred while enabling/disabling file system access or during auto-insertion detection. ",
     true},
    {0x80040218, "An error occurred while writing the image file. ", true},
    {0x80040219, "An error occurred while trying to read disc data from the device. ", true},
    {0x8004021A, "An audio track is not open for writing. ", true},
    {0x8004021B, "An open audio track is already being staged.", true},
    {0x8004021C, "The disc cannot hold any more data. ", true},
    {0x8004021D, "The application tried to add a badly named element to a disc. ", true},
    {0x8004021E,
     "The staged image is not suitable for a burn. It has been corrupted or cleared and has no usable content. ",
     true},
    {0x8004021F, "An active format master has not been selected using IDiscMaster::SetActiveDiscMasterFormat. ",
     true},
    {0x80040220, "An active disc recorder has not been selected using IDiscMaster::SetActiveDiscRecorder. ", true},
    {0x80040221,
     "A call to IJolietDiscMaster has been made when IRedbookDiscMaster is the active format, or vice versa. To "
     "use a different format, change the format and clear the image file contents. ",
     true},
    {0x80040222, "A call to IDiscMaster::Open has already been made against this object by your application. ",
     true},
    {0x80040223, "The IMAPI multi-session disc has been removed from the active recorder. ", true},
    {0x80040224, "The file to add is already in the image file and the overwrite flag was not set. ", true},
    {0x80040225,
     "Another application is already using the IMAPI stash file required to stage a disc image. Try again later. ",
     true},
    {0x80040226, "Another application is already using this device, so IMAPI cannot access the device. ", true},
    {0x80040227, "Content streaming was lost; a buffer under-run may have occurred. ", true},
    {0x80040228, "The stash is located on a compressed volume and cannot be read. ", true},
    {0x80040229, "The stash is located on an encrypted volume and cannot be read. ", true},
    {0x8004022A, "There is not enough free space to create the stash file on the specified volume. ", true},
    {0x8004022B, "The selected stash location is on a removable media. ", true},
    // The engine's own: a written disc that reads back different.
    {0x80040240, "The disc was written, but reading it back found it different from the staged files. ", true},
    // Outside the table: the code in eight lower-case hexadecimal digits, no line end.
    {0x8004020A, "Error occured: 8004020a", false},
    {0x8004022C, "Error occured: 8004022c", false},
    {0x80004005, "Error occured: 80004005", false},
    {0x0004020B, "Error occured: 0004020b", false},  // the table's code without the severity bit
    {0x00000001, "Error occured: 00000001", false},
    {0x00000000, "Error occured: 00000000", false},
    {0xFFFFFFFF, "Error occured: ffffffff", false},
};

// HRESULT is a signed 32-bit type, so codes from 0x80000000 up turn negative here. The lists keep
// them unsigned so that they can be written as plain hexadecimal.
HRESULT AsHResult(uint32_t code) { return static_cast<HRESULT>(code); }

}  // namespace

// The capture is opened and closed for each row, so the text of one code cannot run into the next;
// the messages have no line end to separate them.
TEST(PrintImapiError, PrintsTheTableMessageOrTheCode) {
    for (const Expected& expected : kMessages) {
        ConsoleCaptureBegin();
        bool found = PrintImapiError(AsHResult(expected.code));
        EXPECT_EQ(ConsoleCaptureEnd(), expected.output) << std::hex << expected.code;
        EXPECT_EQ(found, expected.found) << std::hex << expected.code;
    }
}

// The 33 rows run from 0x8004020B to 0x8004020B + 32 = 0x8004022B. Because kMessages is read by
// the same index, its first 33 entries must stay in table order, and codes from outside this range
// belong after them. The entry for 0x80040240 comes later in the list and is therefore not
// compared by index.
TEST(PrintImapiError, TheTableHoldsTheConsecutiveCodesInOrder) {
    for (int row = 0; row < 33; ++row) {
        EXPECT_EQ(HResultMessageTable[row].code, AsHResult(0x8004020Bu + row)) << row;
        EXPECT_STREQ(HResultMessageTable[row].message, kMessages[row].output) << row;
    }
}

// A shell sees only the low 8 bits of a status: 0x8004021C gives 0x1C, which is 28. For 0x80040200
// those bits are 0 and would read as success, so 1 is expected instead, while wholeStatus still
// carries the full code.
TEST(ExitOnFailure, EndsWithTheWholeStatusAfterTheMessage) {
    struct Case {
        uint32_t code;
        const char* output;
        int shellStatus;
    } cases[] = {
        {0x8004020B, "A call to IDiscMaster::Open has not been made.", 0x0B},
        {0x8004021C, "The disc cannot hold any more data. ", 0x1C},
        {0x80040240, "The disc was written, but reading it back found it different from the staged files. ", 0x40},
        {0x80004005, "Error occured: 80004005", 0x05},
        // The low 8 bits are zero: the shell must still see a failure.
        {0x80040200, "Error occured: 80040200", 1},
    };
    for (const Case& c : cases) {
        // Should ExitOnFailure return, the child would end with 77, which matches none of the
        // expected codes.
        ChildResult child = RunInChild([&c] {
            ExitOnFailure(AsHResult(c.code));
            return 77;  // not reached
        });
        EXPECT_EQ(child.output, c.output) << std::hex << c.code;
        EXPECT_EQ(static_cast<uint32_t>(child.wholeStatus), c.code) << std::hex << c.code;
        EXPECT_EQ(child.shellStatus, c.shellStatus) << std::hex << c.code;
        EXPECT_EQ(child.errors, "");
    }
}

TEST(ExitOnFailure, SuccessCodesLetTheRunGoOn) {
    // Success is decided by the severity bit, not by comparing with zero: S_FALSE is 1 and still
    // passes, and 0x7FFFFFFF is the largest value with that bit clear. The 77 shows that the call
    // returned and the child went on to its own end.
    for (HRESULT hr : {S_OK, S_FALSE, MakeHResult(0x7FFFFFFFu)}) {
        ChildResult child = RunInChild([hr] {
            ExitOnFailure(hr);
            return 77;
        });
        EXPECT_EQ(child.output, "") << hr;
        EXPECT_EQ(child.wholeStatus, 77) << hr;
        EXPECT_EQ(child.shellStatus, 77) << hr;
    }
}

TEST(ExitOnFailure, TheMessageReachesARedirectedFileWithoutALineEnd) {
    TempDir dir;
    std::string path = dir.path() + "/out.txt";
    ChildResult child = RunInChild([&path] {
        // Standard output is pointed at the file before anything is printed, so both the ordinary
        // line and the failure message go there.
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        // After dup2, STDOUT_FILENO refers to the same open file, so the first descriptor is no
        // longer needed.
        close(file);
        ConsolePrintf("Recording disk...\n");
        // The message has no line end, so text still waiting in a buffer when the process ends
        // would be missing from the file. The exit has to write it out first.
        ExitOnFailure(IMAPI_E_USERABORT);
        return 77;
    });
    EXPECT_EQ(ReadWholeFile(path), "Recording disk...\nThe user canceled the operation. ");
    EXPECT_EQ(child.wholeStatus, IMAPI_E_USERABORT);
    EXPECT_NE(child.shellStatus, 0);
}
