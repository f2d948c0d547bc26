// Staged files are read only when the disc is recorded: from a real folder's storage without
// opening them at staging, and strictly, so that a file changed while the disc is written fails the
// recording with the file named instead of leaving zeros or a cut file on the disc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <shlobj.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "platform/posix/text/utf.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return bytes;
}

std::string Sha256(const std::string& path) {
    return RunProgram("/usr/bin/sha256sum", {path}).output.substr(0, 64);
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

IStorage* BindFolder(const std::string& path) {
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    std::u16string wide = Utf8ToUtf16(path.data(), path.size());
    LPITEMIDLIST list = nullptr;
    HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, &wide[0], nullptr, &list, nullptr);
    IStorage* storage = nullptr;
    if (SUCCEEDED(hr)) desktop->BindToStorage(list, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage));
    CoTaskMemFree(list);
    desktop->Release();
    return storage;
}

// Runs `action` once, when the first block progress arrives: the image is laid out and being
// written, and only the first few megabytes have been produced.
class ActingSink : public LoggingSink {
public:
    std::function<void()> action;
    HRESULT NotifyBlockProgress(LONG done, LONG total) override {
        if (action) {
            action();
            action = nullptr;
        }
        return LoggingSink::NotifyBlockProgress(done, total);
    }
};

struct SourceChange : ImageRecorderRun<ActingSink> {
    HRESULT StageFolder(const std::string& path) {
        IStorage* storage = BindFolder(path);
        EXPECT_NE(nullptr, storage);
        if (!storage) return E_FAIL;
        return engine.Stage(storage);
    }
};

TEST_F(SourceChange, FilesOfAFolderAreReadWhenTheDiscIsRecorded) {
    std::string big = Pattern(3 * 1024 * 1024 + 5, 1);
    dir.WriteFile("src/big.bin", big);
    dir.WriteFile("src/sub/small.txt", "small");
    dir.WriteFile("src/sub/empty", "");
    ASSERT_EQ(S_OK, StageFolder(dir.path() + "/src"));
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string listing = ListImage(target);
    EXPECT_NE(std::string::npos,
              listing.find("file /big.bin " + std::to_string(big.size()) + " " + Sha256(dir.path() + "/src/big.bin")))
        << listing;
    EXPECT_NE(std::string::npos, listing.find("file /sub/small.txt 5 " + Sha256(dir.path() + "/src/sub/small.txt")))
        << listing;
    EXPECT_NE(std::string::npos, listing.find("file /sub/empty 0 ")) << listing;
}

// A staged file's listing is the look the image is laid out with: one rewritten after staging, at
// its size or another, fails the recording with its name rather than landing on the disc as a mix.
TEST_F(SourceChange, AFileRewrittenAfterStagingFailsWithItsName) {
    for (const char* contents : {"SMALL", "changed after staging"}) {
        TempDir sources;
        sources.WriteFile("stays.txt", "stays");
        std::string small = sources.WriteFile("small.txt", "small");
        ASSERT_EQ(S_OK, StageFolder(sources.path()));
        struct timespec later;
        clock_gettime(CLOCK_REALTIME, &later);
        later.tv_sec += 2;  // a new modification time, whatever the clock's tick
        sources.WriteFile("small.txt", contents);
        struct timespec times[2] = {later, later};
        ASSERT_EQ(0, utimensat(AT_FDCWD, small.c_str(), times, 0));
        DiagnosticsCaptureBegin();
        EXPECT_EQ(IMAPI_E_FILEACCESS, engine.master->RecordDisc(FALSE, FALSE)) << contents;
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + small)) << diagnostics;
        EXPECT_FALSE(Exists(target)) << contents;
        engine.master->ClearFormatContent();
    }
}

TEST_F(SourceChange, AFileListedAtStagingButGoneWhenRecordedFailsWithItsName) {
    dir.WriteFile("src/stays.txt", "stays");
    std::string gone = dir.WriteFile("src/gone.txt", "gone");
    ASSERT_EQ(S_OK, StageFolder(dir.path() + "/src"));
    unlink(gone.c_str());
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_FILEACCESS, engine.master->RecordDisc(FALSE, FALSE));
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find(gone)) << diagnostics;
    EXPECT_FALSE(Exists(target));
}

// Both files change at once; the image generator is then at most a few megabytes into the first,
// so whichever it reads second is opened only after the change, and the first is read on past it.
TEST_F(SourceChange, AFileChangedWhileTheDiscIsWrittenFailsTheRecording) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 1000)); }},
        {"grew", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
        {"vanished", [](const std::string& path) { unlink(path.c_str()); }},
        {"became unreadable",
         [](const std::string& path) {
             unlink(path.c_str());
             mkdir(path.c_str(), 0755);
         }},
        // With no writer, a FIFO opened the plain way would hold the recording for ever.
        {"became a FIFO",
         [](const std::string& path) {
             unlink(path.c_str());
             mkfifo(path.c_str(), 0644);
         }},
    };
    const size_t size = 16u << 20;
    for (const Case& c : cases) {
        TempDir sources;
        std::string first = sources.WriteFile("first.bin", Pattern(size, 1));
        std::string second = sources.WriteFile("second.bin", Pattern(size, 2));
        ASSERT_EQ(S_OK, StageFolder(sources.path())) << c.what;
        sink.action = [&] {
            c.change(first);
            c.change(second);
        };
        DiagnosticsCaptureBegin();
        HRESULT hr = engine.master->RecordDisc(FALSE, FALSE);
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_EQ(IMAPI_E_FILEACCESS, hr) << c.what << ": " << diagnostics;
        EXPECT_EQ("BurnComplete 80040218", sink.log.back()) << c.what;
        EXPECT_TRUE(diagnostics.find("cannot read " + first) != std::string::npos ||
                    diagnostics.find("cannot read " + second) != std::string::npos)
            << c.what << ": " << diagnostics;
        EXPECT_FALSE(Exists(target)) << c.what;
        engine.master->ClearFormatContent();
    }
}

}  // namespace
