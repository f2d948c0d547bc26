// A wildcard's matches, staged path by path into the disc-mastering engine as the program stages
// them, go onto the disc as their folder's files do when the folder is staged whole: the same
// entries, sizes and contents, and, like those, read with the look the folder's listing took, so
// that a match changed or gone after that look fails the recording with its name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>

#include <shlobj.h>
#include <windows.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "mastering/failure_reporting.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/imapi/recorder_device.h"
#include "platform/posix/text/utf.h"
#include "records/options.h"
#include "records/run_state.h"
#include "staging/selective_storage.h"
#include "staging/stage_file_specs.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return bytes;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The paths "folder/*" expands into: every entry of the folder but "." and "..", in search order.
std::vector<std::string> Matches(const std::string& folder) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do {
        if (strcmp(entry.cFileName, ".") != 0 && strcmp(entry.cFileName, "..") != 0)
            paths.push_back(folder + "/" + entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return paths;
}

IStorage* BindFolder(const std::string& path) {
    std::u16string wide = Utf8ToUtf16(path.data(), path.size());
    IStorage* storage = nullptr;
    EXPECT_EQ(S_OK, BindFolderStorage(wide.c_str(), &storage));
    return storage;
}

// Runs `onAdd` once, at the first progress of staging.
class AddingSink : public LoggingSink {
public:
    std::function<void()> onAdd;
    HRESULT NotifyAddProgress(LONG done, LONG total) override {
        if (onAdd) {
            auto action = std::move(onAdd);
            onAdd = nullptr;
            action();
        }
        return LoggingSink::NotifyAddProgress(done, total);
    }
};

struct StagedMatches : ImageRecorderRun<AddingSink> {
    TempDir sources;
    std::string output;

    // Stages each path as the program does; answers whether any passed its existence test.
    bool Stage(const std::vector<std::string>& paths) {
        ResetProgramState();
        Options.fileSpecs = paths;
        ConsoleCaptureBegin();
        bool anyStaged = StageFileSpecs(engine.joliet, ExitOnFailure);
        output = ConsoleCaptureEnd();
        return anyStaged;
    }

    // The output of staging `paths` with none of them unable to be added.
    static std::string Added(const std::vector<std::string>& paths) {
        std::string text;
        for (const std::string& path : paths) text += "Adding " + path + "\n";
        return text;
    }
};

}  // namespace

// Files and folders, a link to each, an empty file, an executable, names that differ only in case.
TEST_F(StagedMatches, GoOntoTheDiscAsTheirFolderStagedWholeDoes) {
    sources.WriteFile("big.bin", Pattern(3 * 1024 * 1024 + 5, 1));
    sources.WriteFile("empty", "");
    sources.WriteFile("abc.txt", "lower");
    sources.WriteFile("ABC.TXT", "upper");
    sources.WriteFile("sub/inner.txt", "inner");
    std::string run = sources.WriteFile("run.sh", "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(run.c_str(), 0755));
    ASSERT_EQ(0, symlink("big.bin", (sources.path() + "/link.bin").c_str()));
    ASSERT_EQ(0, symlink("sub", (sources.path() + "/sublink").c_str()));
    std::vector<std::string> matches = Matches(sources.path());
    ASSERT_EQ(8u, matches.size());

    ASSERT_TRUE(Stage(matches));
    EXPECT_FALSE(RunState.addFailed);
    EXPECT_EQ(Added(matches), output);
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string asMatches = ListImage(target);

    TempDir other;
    const std::string wholeTarget = other.path() + "/whole.iso";
    EngineHarness whole{{std::shared_ptr<RecorderDevice>(MakeImageRecorder(wholeTarget))}};
    ASSERT_EQ(S_OK, whole.Stage(BindFolder(sources.path())));
    ASSERT_EQ(S_OK, whole.master->RecordDisc(FALSE, FALSE));
    EXPECT_EQ(ListImage(wholeTarget), asMatches);
    EXPECT_NE(std::string::npos, asMatches.find("file /big.bin 3145733 ")) << asMatches;
    EXPECT_NE(std::string::npos, asMatches.find("file /sublink/inner.txt 5 ")) << asMatches;
}

// Changed after staging, before the recording: as SourceChange shows for a folder's files.
TEST_F(StagedMatches, OneChangedOrGoneAfterStagingFailsTheRecordingWithItsName) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"vanished", [](const std::string& path) { EXPECT_EQ(0, unlink(path.c_str())); }},
        {"rewritten",
         [](const std::string& path) {
             std::ofstream(path) << "rewritten at another size";
             struct timespec later;
             clock_gettime(CLOCK_REALTIME, &later);
             later.tv_sec += 2;  // a new modification time, whatever the clock's tick
             struct timespec times[2] = {later, later};
             EXPECT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
         }},
        {"replaced by a folder",
         [](const std::string& path) {
             EXPECT_EQ(0, unlink(path.c_str()));
             EXPECT_EQ(0, mkdir(path.c_str(), 0755));
         }},
    };
    for (const auto& c : cases) {
        TempDir folder;
        folder.WriteFile("stays.txt", "stays");
        std::string changed = folder.WriteFile("changes.txt", "before");
        ASSERT_TRUE(Stage(Matches(folder.path()))) << c.what;
        c.change(changed);
        DiagnosticsCaptureBegin();
        EXPECT_EQ(IMAPI_E_FILEACCESS, engine.master->RecordDisc(FALSE, FALSE)) << c.what;
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + changed)) << c.what << ": " << diagnostics;
        EXPECT_FALSE(Exists(target)) << c.what;
        engine.master->ClearFormatContent();
    }
}

// The matches of one folder share the listing read for the first of them: one removed while an
// earlier one is staged is still staged from it, and the recording then fails naming it, as it
// does for a file of a folder staged whole that goes after its listing. A path the listing does
// not show (made after it) is looked for on the file system and its folder listed afresh.
TEST_F(StagedMatches, ShareTheirFolderListingAndLookAgainOnlyForWhatItLacks) {
    std::string first = sources.WriteFile("a.txt", "first");
    std::string gone = sources.WriteFile("b.txt", "gone before its turn");
    std::string late = sources.path() + "/c.txt";
    sink.onAdd = [&] {
        EXPECT_EQ(0, unlink(gone.c_str()));
        std::ofstream(late) << "made after the listing";
    };
    ASSERT_TRUE(Stage({first, gone, late}));
    EXPECT_EQ(Added({first, gone, late}), output);
    EXPECT_FALSE(RunState.addFailed);
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_FILEACCESS, engine.master->RecordDisc(FALSE, FALSE));
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + gone)) << diagnostics;
    EXPECT_FALSE(Exists(target));

    // Without the file that went, the rest is on the disc as it was found.
    engine.master->ClearFormatContent();
    ASSERT_TRUE(Stage({first, late}));
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string listing = ListImage(target);
    EXPECT_NE(std::string::npos, listing.find("file /a.txt 5 ")) << listing;
    EXPECT_NE(std::string::npos, listing.find("file /c.txt 22 ")) << listing;
}
