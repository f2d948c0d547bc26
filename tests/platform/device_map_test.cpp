/*
 * Tests how drive letters are mapped to Unix paths, from automatic letters and from symbolic links
 * in a per-user folder, and how QueryDosDeviceA reports the result. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, replaces the optical drives with two pretend ones and
 * captures diagnostics. A test adds links with Link() and then looks letters up with Target().
 * Environment and drive list are shared by the whole process, so the fixture puts them back after
 * each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/device_map.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// Saves an environment variable and puts it back when the test ends.
class SavedVariable {
public:
    // An unset variable and one set to an empty text are kept apart, so the destructor restores
    // exactly the state it found. The value is copied because a later setenv may invalidate the
    // pointer from getenv.
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = getenv(name);
        had_ = value != nullptr;
        if (had_) value_ = value;
    }
    ~SavedVariable() {
        if (had_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes literals.
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// A temporary per-user map folder and two pretend optical drives.
class DeviceMapTest : public ::testing::Test {
protected:
    // The map folder itself is not made here. It appears with the first Link(), so a test without
    // links runs with no folder at all.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        std::vector<std::string> optical = {"/dev/sr0", "/dev/sr1"};
        TestEnvironment().SetOpticalDrives(&optical);
        DiagnosticsCaptureBegin();
    }
    // A test that reads its diagnostics has already ended the capture, so this can be the second
    // call.
    void TearDown() override {
        DiagnosticsCaptureEnd();
        TestEnvironment().SetOpticalDrives(nullptr);
    }

    std::string Folder() const { return config_.path() + "/quarrend/dosdevices"; }
    // The target is written into the link as given and need not exist. Making the folder is
    // repeated on each call, so a test may add several links.
    void Link(const std::string& name, const std::string& target) {
        config_.MakeDir("quarrend/dosdevices");
        ASSERT_EQ(symlink(target.c_str(), (Folder() + "/" + name).c_str()), 0) << name;
    }
    std::string Target(char letter) {
        std::string target;
        return ResolveDriveLetter(letter, &target) ? target : "<unmapped>";
    }

    // The saved variables are members, so they are filled before SetUp changes the environment and
    // put back after TearDown has run.
    SavedVariable savedConfig_{"XDG_CONFIG_HOME"};
    SavedVariable savedHome_{"HOME"};
    TempDir config_;
};

}  // namespace

TEST_F(DeviceMapTest, AutomaticLettersWithoutAMapFolder) {
    EXPECT_EQ(Target('C'), "/");
    EXPECT_EQ(Target('D'), "/dev/sr0");
    EXPECT_EQ(Target('e'), "/dev/sr1");
    EXPECT_EQ(Target('F'), "<unmapped>");
    // Floppy letters depend on the machine, so the expectation asks for the same device node.
    EXPECT_EQ(Target('A'), access("/dev/fd0", F_OK) == 0 ? "/dev/fd0" : "<unmapped>");
    EXPECT_EQ(DiagnosticsCaptureEnd(), "");  // a missing folder is no error
}

TEST_F(DeviceMapTest, OpticalDrivesTakeLettersFromDOnUntilZ) {
    // D to Z are 23 letters, so of 30 drives sr0 to sr22 get one, Z goes to sr22, and the last
    // seven get none.
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("/dev/sr" + std::to_string(i));
    TestEnvironment().SetOpticalDrives(&many);
    EXPECT_EQ(Target('D'), "/dev/sr0");
    EXPECT_EQ(Target('Z'), "/dev/sr22");
    // An empty list means a machine without optical drives, whereas TearDown passes null to end
    // the pretence.
    std::vector<std::string> none;
    TestEnvironment().SetOpticalDrives(&none);
    EXPECT_EQ(Target('D'), "<unmapped>");
}

TEST_F(DeviceMapTest, LinksAddAndOverrideLetters) {
    Link("x:", "/data/out.iso");             // a target that does not exist yet still counts
    Link("D:", "/dev/sr7");                  // an upper-case name overrides an automatic letter
    Link("f:", "images/boot.img");           // relative to the map folder
    Link("readme", "/etc/passwd");           // not a drive name: ignored
    Link("gg:", "/dev/null");                // not a drive name: ignored
    EXPECT_EQ(Target('X'), "/data/out.iso");
    EXPECT_EQ(Target('d'), "/dev/sr7");
    EXPECT_EQ(Target('F'), Folder() + "/images/boot.img");
    EXPECT_EQ(Target('E'), "/dev/sr1");
    EXPECT_EQ(Target('G'), "<unmapped>");
    std::vector<DriveMapping> map = ReadDeviceMap();
    // Strictly rising letters prove two things at once: the map is sorted, and the overridden D
    // appears once and not twice.
    for (size_t i = 1; i < map.size(); ++i) EXPECT_LT(map[i - 1].letter, map[i].letter);
}

// A device has one letter: linking a letter to a drive that has an automatic one moves the drive.
TEST_F(DeviceMapTest, ALinkToAnAutomaticDriveMovesItsLetter) {
    // D falls vacant and the second drive keeps E: the remaining drives do not move up to fill the
    // gap.
    Link("r:", "/dev/sr0");
    EXPECT_EQ(Target('R'), "/dev/sr0");
    EXPECT_EQ(Target('D'), "<unmapped>");
    EXPECT_EQ(Target('E'), "/dev/sr1");
}

// A device reached through a further link (/dev/cdrom -> sr0) is named by its own node, the path its
// recorder reports; other targets stay as written.
TEST_F(DeviceMapTest, ADeviceBehindAnotherLinkIsNamedByItsNode) {
    std::string node;
    // The test needs a real block device, since a regular file behind a link is not renamed. The
    // first of these that exists will do.
    for (const char* candidate : {"/dev/loop0", "/dev/vda", "/dev/sda"}) {
        struct stat status;
        if (stat(candidate, &status) == 0 && S_ISBLK(status.st_mode)) {
            node = candidate;
            break;
        }
    }
    if (node.empty()) GTEST_SKIP() << "no block device on this machine";
    TempDir links;
    std::string alias = links.path() + "/cdrom";
    ASSERT_EQ(symlink(node.c_str(), alias.c_str()), 0);
    std::string fileAlias = links.path() + "/image";
    ASSERT_EQ(symlink("/etc/hostname", fileAlias.c_str()), 0);
    Link("e:", alias);
    Link("f:", fileAlias);
    // Both letters go through two links, but only the one that ends at a block device is resolved
    // to its node.
    EXPECT_EQ(Target('E'), node);
    EXPECT_EQ(Target('F'), fileAlias);
}

TEST_F(DeviceMapTest, AnEntryThatIsNotALinkIsIgnoredAndToldOnce) {
    // A regular file with a valid drive name, holding what looks like a target, must not be read
    // as a mapping.
    config_.WriteFile("quarrend/dosdevices/k:", "/dev/sr5");
    EXPECT_EQ(Target('K'), "<unmapped>");
    EXPECT_EQ(Target('K'), "<unmapped>");
    std::string told = DiagnosticsCaptureEnd();
    EXPECT_NE(told.find(Folder() + "/k:: not a symbolic link; ignored\n"), std::string::npos) << told;
    // The first newline is also the last character, so exactly one line was told although the
    // letter was looked up twice.
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

TEST_F(DeviceMapTest, TheFolderDefaultsToTheHomeConfiguration) {
    TempDir home;
    // HOME must be set along with removing XDG_CONFIG_HOME, or the lookup would depend on the real
    // user's configuration.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    home.MakeDir(".config/quarrend/dosdevices");
    ASSERT_EQ(symlink("/srv/a.img", (home.path() + "/.config/quarrend/dosdevices/a:").c_str()), 0);
    EXPECT_EQ(Target('A'), "/srv/a.img");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(Target('A'), "/srv/a.img");
}

TEST_F(DeviceMapTest, QueryDosDeviceAnswersTheTargetAndTwoTerminators) {
    Link("e:", "/srv/images/boot.img");
    const std::string target = "/srv/images/boot.img";
    // The target has 20 characters and is followed by its own terminator and the one that ends the
    // list, so 22 bytes are needed.
    const DWORD needed = static_cast<DWORD>(target.size()) + 2;
    for (const char* name : {"e:", "E:"}) {
        char buffer[64];
        // Filling the buffer first shows that both terminators are really written and were not
        // there by chance.
        memset(buffer, 'x', sizeof buffer);
        ASSERT_EQ(QueryDosDeviceA(name, buffer, sizeof buffer), needed) << name;
        EXPECT_EQ(std::string(buffer, needed), target + '\0' + '\0') << name;
    }
    char exact[64];
    // A buffer of exactly the needed size is enough, and one byte less fails with nothing
    // returned.
    EXPECT_EQ(QueryDosDeviceA("e:", exact, needed), needed);
    SetLastError(0);
    EXPECT_EQ(QueryDosDeviceA("e:", exact, needed - 1), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(DeviceMapTest, QueryDosDeviceRefusesUnmappedAndMalformedNames) {
    char buffer[64];
    // A name must be one letter and a colon. A lone letter, a root with a backslash and a digit
    // all give the same error as a letter without a mapping.
    for (const char* name : {"Q:", "e", "e:\\", "ee:", "1:", ""}) {
        SetLastError(0);
        EXPECT_EQ(QueryDosDeviceA(name, buffer, sizeof buffer), 0u) << name;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
    }
}

TEST_F(DeviceMapTest, QueryDosDeviceWithoutANameListsTheDrives) {
    std::vector<std::string> none;
    TestEnvironment().SetOpticalDrives(&none);
    Link("z:", "/dev/null");
    char buffer[64];
    DWORD count = QueryDosDeviceA(nullptr, buffer, sizeof buffer);
    std::string list(buffer, count);
    // The lengths are given explicitly because a string built from a plain literal would stop at
    // the first terminator. Without floppy nodes the list is 7 bytes: "C:" and "Z:" with a
    // terminator each, then the one that ends the list.
    std::string expected = access("/dev/fd0", F_OK) == 0 ? std::string("A:\0", 3) : "";
    if (access("/dev/fd1", F_OK) == 0) expected += std::string("B:\0", 3);
    expected += std::string("C:\0Z:\0\0", 7);
    EXPECT_EQ(list, expected);
}
