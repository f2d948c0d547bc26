/*
 * Checks how the recorder for a run is picked from an enumeration: by drive letter, by falling
 * back to the first recorder, or with an end result when there is none. Letters are resolved
 * through symbolic links that each test puts in a temporary configuration folder, and a recorder
 * matches when its device path leads back to the wanted letter. The fake enumerator and recorders
 * write their calls to one shared log, so the tests can check the order of Next, Release and Reset
 * as well as the choice. Reference counts show who still holds a recorder afterwards, and the
 * console text tells a direct hit from a fallback.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mastering/recorder_selection.h"
#include "mastering/selection_fakes.h"
#include "platform/console.h"
#include "platform/device_map.h"
#include "records/options.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

using selection_fakes::Enumerator;
using selection_fakes::Recorder;

namespace {

// A value that no case expects as an end result. Finding it still in endResult_ proves that a
// successful selection wrote nothing there.
constexpr HRESULT kUntouched = 0x7777;

// A device map of our own (links in a temporary folder, no optical drives) and captured output.
class RecorderSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable belongs to the whole process, so its old value is copied before it is
        // replaced. If it was not set, savedConfig_ stays empty and TearDown removes the variable
        // instead of leaving an empty one.
        const char* saved = getenv("XDG_CONFIG_HOME");
        if (saved) savedConfig_.reset(new std::string(saved));
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        std::vector<std::string> none;
        // An empty list means no optical drives at all, so drives of the machine running the tests
        // cannot add letters. The null pointer in TearDown ends this replacement.
        TestEnvironment().SetOpticalDrives(&none);
        ResetProgramState();
        ConsoleCaptureBegin();
    }
    void TearDown() override {
        ConsoleCaptureEnd();
        TestEnvironment().SetOpticalDrives(nullptr);
        if (savedConfig_) setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    // The link's name is the letter with its colon and its target is the device path. The target
    // need not exist, because symlink stores it as plain text. A failing ASSERT_EQ leaves only
    // this helper, not the test that called it.
    void Link(const std::string& name, const std::string& target) {
        std::string folder = config_.MakeDir("quarrend/dosdevices");
        ASSERT_EQ(symlink(target.c_str(), (folder + "/" + name).c_str()), 0) << name;
    }
    // recorders_ owns the recorder, and the enumerator gets a plain pointer. The recorder is
    // allocated separately, so that pointer stays valid when the vector grows.
    Recorder* AddRecorder(const std::string& name, const std::u16string& path) {
        recorders_.emplace_back(new Recorder(name, path, &log_));
        enumerator_.recorders.push_back(recorders_.back().get());
        return recorders_.back().get();
    }
    // Forgets the recorders and the calls so far, for the next case of a table.
    void StartOver() {
        recorders_.clear();
        enumerator_.recorders.clear();
        enumerator_.Reset();
        // The log is emptied after the enumerator's Reset, which writes an entry of its own; in
        // the other order each expected log would begin with "Reset".
        log_.clear();
        endResult_ = kUntouched;
    }
    // The letter reaches SelectRecorder through the global Options, not as an argument; 0 stands
    // for no letter given.
    IDiscRecorder* Select(WCHAR letter) {
        Options.recorderLetter = letter;
        return SelectRecorder(&enumerator_, &endResult_);
    }
    // Every recorder holds only the enumerator's reference, except the chosen one, which holds ours too.
    void ExpectOnlyChosenHeld(IDiscRecorder* chosen) {
        for (auto& recorder : recorders_)
            EXPECT_EQ(recorder->references(), recorder.get() == chosen ? 2 : 1) << recorder->name;
    }

    TempDir config_;
    std::unique_ptr<std::string> savedConfig_;
    // Declared before the enumerator and the recorders, which hold its address, so that it is
    // destroyed after them.
    std::vector<std::string> log_;
    Enumerator enumerator_{&log_};
    std::vector<std::unique_ptr<Recorder>> recorders_;
    HRESULT endResult_ = kUntouched;
};

using Log = std::vector<std::string>;

}  // namespace

// The recorder at F is listed first, so it has to be looked at and released before E is reached.
// The search then stops: there is no further Next, and the chosen recorder is not released because
// its reference goes to the caller.
TEST_F(RecorderSelectionTest, TheLetterChoosesItsRecorderInEitherCase) {
    Link("f:", "/dev/fake-f");
    Link("e:", "/dev/fake-e");
    for (WCHAR letter : {u'e', u'E'}) {
        StartOver();
        AddRecorder("f", u"/dev/fake-f");
        Recorder* atE = AddRecorder("e", u"/dev/fake-e");
        IDiscRecorder* chosen = Select(letter);
        EXPECT_EQ(chosen, atE);
        EXPECT_EQ(log_, (Log{"Next", "Release f", "Next"}));
        ExpectOnlyChosenHeld(chosen);
        EXPECT_EQ(endResult_, kUntouched);
    }
    EXPECT_EQ(ConsoleCaptureEnd(), "");
}

// File names are case-sensitive here: a recorder is found at the letter whose target is its
// path exactly, never at one whose target differs only in case.
TEST_F(RecorderSelectionTest, DevicePathsCompareExactlyAfterNarrowing) {
    Link("g:", "/dev/brenner-Gr\xC3\xBC\xC3\x9F" "e");
    Link("x:", "/srv/A.iso");
    Link("y:", "/srv/a.iso");
    struct Case {
        WCHAR letter;
        std::u16string firstPath;
        std::u16string secondPath;
        int chosen;  // index of the recorder chosen, -1: none at that letter (the fallback)
    } cases[] = {
        {u'g', u"/dev/other", u"/dev/brenner-Gr\u00FC\u00DFe", 1},
        {u'g', u"/dev/other", u"/DEV/BRENNER-Gr\u00FC\u00DFe", -1},
        {u'y', u"/srv/A.iso", u"/srv/a.iso", 1},
        {u'x', u"/srv/a.iso", u"/srv/A.iso", 1},
        {u'y', u"/srv/A.iso", u"/srv/A.ISO", -1},
    };
    for (const Case& c : cases) {
        StartOver();
        Recorder* first = AddRecorder("first", c.firstPath);
        Recorder* second = AddRecorder("second", c.secondPath);
        // A new capture for each case keeps the fallback message of one from counting for the
        // next.
        ConsoleCaptureBegin();
        IDiscRecorder* chosen = Select(c.letter);
        std::string said = ConsoleCaptureEnd();
        // c is a reference into the array, so the subtraction gives the index of the case.
        std::string which = "case " + std::to_string(&c - cases);
        EXPECT_EQ(chosen, c.chosen == 1 ? second : first) << which;
        EXPECT_EQ(said, c.chosen == 1 ? "" : "Could not find specified recorder. Using default\n") << which;
    }
}

// A letter without a recorder (unmapped, or a drive that is not one) falls back to the first.
TEST_F(RecorderSelectionTest, AnotherLetterFallsBackToTheFirstRecorder) {
    Link("e:", "/dev/fake-e");
    Link("f:", "/dev/fake-f");
    // Nothing is linked to Q, while C belongs to the root folder "/", which is not a recorder
    // here.
    for (WCHAR letter : {u'q', u'C'}) {
        StartOver();
        Recorder* first = AddRecorder("e", u"/dev/fake-e");
        AddRecorder("f", u"/dev/fake-f");
        ConsoleCaptureBegin();
        IDiscRecorder* chosen = Select(letter);
        EXPECT_EQ(ConsoleCaptureEnd(), "Could not find specified recorder. Using default\n");
        EXPECT_EQ(chosen, first);
        // The whole list is searched first, with each recorder released as it is passed over. Only
        // Reset makes the first one available again, and the last Next fetches it with a new
        // reference for the caller.
        EXPECT_EQ(log_, (Log{"Next", "Release e", "Next", "Release f", "Next", "Reset", "Next"}));
        ExpectOnlyChosenHeld(chosen);
        EXPECT_EQ(endResult_, kUntouched);
    }
}

// The first recorder has no letter at all and is still taken. Its path is not even asked for, so a
// missing mapping cannot get in the way.
TEST_F(RecorderSelectionTest, WithoutALetterTheFirstRecorderIsTakenUnlooked) {
    Link("f:", "/dev/fake-f");
    Recorder* first = AddRecorder("unmapped", u"/dev/elsewhere");
    AddRecorder("f", u"/dev/fake-f");
    IDiscRecorder* chosen = Select(0);
    EXPECT_EQ(chosen, first);
    EXPECT_EQ(first->pathCalls, 0);
    EXPECT_EQ(log_, (Log{"Next"}));
    ExpectOnlyChosenHeld(chosen);
    EXPECT_EQ(ConsoleCaptureEnd(), "");
}

// The enumerator is empty in every case; failure is what its Next answers, with S_OK standing for
// the ordinary end of the list, S_FALSE. With a letter, Next is called again after Reset, so two
// messages are printed. The end result is the answer of Next, except that S_OK without a recorder
// becomes S_FALSE.
TEST_F(RecorderSelectionTest, NoRecorderAtAllEndsTheRunWithTheEnumerationResult) {
    struct Case {
        const char* what;
        WCHAR letter;
        HRESULT failure;
        bool okWithoutRecorder;
        const char* output;
        HRESULT endResult;
        Log calls;
    } cases[] = {
        {"letter, end of list", u'e', S_OK, false,
         "Could not find specified recorder. Using default\nCould not find default recorder.\n", S_FALSE,
         {"Next", "Reset", "Next"}},
        {"letter, failing Next", u'e', IMAPI_E_DEVICE_NOTACCESSIBLE, false,
         "Could not find specified recorder. Using default\nCould not find default recorder.\n",
         IMAPI_E_DEVICE_NOTACCESSIBLE, {"Next", "Reset", "Next"}},
        {"first, end of list", 0, S_OK, false, "No recorders in the system\n", S_FALSE, {"Next"}},
        {"first, failing Next", 0, E_FAIL, false, "No recorders in the system\n", E_FAIL, {"Next"}},
        // Success without a recorder must not end the run with the success code 0.
        {"first, S_OK and nothing", 0, S_OK, true, "No recorders in the system\n", S_FALSE, {"Next"}},
        {"letter, S_OK and nothing", u'e', S_OK, true,
         "Could not find specified recorder. Using default\nCould not find default recorder.\n", S_FALSE,
         {"Next", "Reset", "Next"}},
    };
    for (const Case& c : cases) {
        enumerator_.failure = c.failure;
        enumerator_.okWithoutRecorder = c.okWithoutRecorder;
        StartOver();
        ConsoleCaptureBegin();
        EXPECT_EQ(Select(c.letter), nullptr) << c.what;
        EXPECT_EQ(ConsoleCaptureEnd(), c.output) << c.what;
        EXPECT_EQ(endResult_, c.endResult) << c.what;
        EXPECT_EQ(log_, c.calls) << c.what;
    }
}

TEST_F(RecorderSelectionTest, RecordersWithoutALetterAreNeverChosenByLetter) {
    Link("e:", "/dev/fake-e");
    Recorder* unmapped = AddRecorder("unmapped", u"/dev/no-letter");
    // This recorder has the very path that E leads to, but asking for it fails. It must be passed
    // over and released, leaving the later one at E to be chosen.
    Recorder* pathless = AddRecorder("pathless", u"/dev/fake-e");
    pathless->pathResult = E_FAIL;
    Recorder* atE = AddRecorder("e", u"/dev/fake-e");
    IDiscRecorder* chosen = Select(u'e');
    EXPECT_EQ(chosen, atE);
    EXPECT_EQ(unmapped->pathCalls, 1);
    ExpectOnlyChosenHeld(chosen);
    EXPECT_EQ(ConsoleCaptureEnd(), "");
}

// Two letters on one device: the first in alphabetical order is the device's letter.
TEST_F(RecorderSelectionTest, TwoLettersOnOneDeviceAnswerTheFirst) {
    // K is linked before G, so the order in which the links were made cannot be what decides.
    Link("k:", "/dev/shared");
    Link("g:", "/dev/shared");
    EXPECT_EQ(DriveLetterFromDevicePath("/dev/shared"), u'G');
    Recorder* shared = AddRecorder("shared", u"/dev/shared");
    EXPECT_EQ(Select(u'g'), shared);
    // Gives back the reference the first selection returned, then rewinds the enumerator so that
    // the second selection sees the recorder again.
    shared->Release();
    enumerator_.Reset();
    EXPECT_EQ(Select(u'k'), shared);  // through the fallback: its letter is G
    EXPECT_EQ(ConsoleCaptureEnd(), "Could not find specified recorder. Using default\n");
}

// The target list must fit in 255 bytes with its two terminators.
TEST_F(RecorderSelectionTest, ATargetTooLongForTheBufferHasNoLetter) {
    std::string fits = "/" + std::string(252, 'f');   // 253 + 2 = 255
    std::string tooLong = "/" + std::string(253, 't');  // 254 + 2 = 256
    Link("m:", fits);
    Link("n:", tooLong);
    // The links are named in lower case, but the letter comes back in upper case.
    EXPECT_EQ(DriveLetterFromDevicePath(fits.c_str()), u'M');
    EXPECT_EQ(DriveLetterFromDevicePath(tooLong.c_str()), 0);
    EXPECT_EQ(DriveLetterFromDevicePath("/dev/none"), 0);
    // No link for C was made in this test, so the root folder has its letter without one.
    EXPECT_EQ(DriveLetterFromDevicePath("/"), u'C');
}
