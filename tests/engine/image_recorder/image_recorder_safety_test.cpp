// The image recorder under hostile and concurrent use: only a regular file named directly is ever
// written, one recorder at a time holds an image, and a new image takes no special mode bits.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "platform/diagnostics.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

WriteProgress NeverCancel() {
    return [](int64_t, int64_t) { return false; };
}

mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Every operation on a recorder whose image path is no regular file is refused with the path named,
// at once (a FIFO is never waited on), and leaves the path and anything it leads to unchanged.
TEST(ImageRecorderSafety, RefusesLinksAndNonRegularFilesInEveryOperation) {
    TempDir dir;
    std::string victim = dir.WriteFile("victim.txt", "keep me");
    struct Case {
        const char* name;
        std::function<int(const std::string&)> make;
    } cases[] = {
        {"link to a file", [&](const std::string& p) { return symlink(victim.c_str(), p.c_str()); }},
        {"dangling link", [&](const std::string& p) { return symlink((dir.path() + "/none").c_str(), p.c_str()); }},
        {"link to a folder", [&](const std::string& p) { return symlink(dir.path().c_str(), p.c_str()); }},
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0666); }},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
        {"device", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)); }},
    };
    for (const Case& c : cases) {
        std::string path = dir.path() + "/" + c.name + ".iso";
        if (c.make(path) != 0) {
            ASSERT_EQ(std::string("device"), c.name) << strerror(errno);
            continue;  // making a device node needs root
        }
        const mode_t before = ModeOf(path);
        std::vector<std::pair<const char*, std::function<HRESULT(RecorderDevice&)>>> operations = {
            {"open", [](RecorderDevice& r) { return r.Open(); }},
            {"media", [](RecorderDevice& r) {
                 MediaState media;
                 return r.QueryMedia(&media);
             }},
            {"quick erase", [](RecorderDevice& r) { return r.Erase(false); }},
            {"full erase", [](RecorderDevice& r) { return r.Erase(true); }},
            {"write", [](RecorderDevice& r) {
                 BytesSource source(std::string(4096, 'w'));
                 return r.Write(source, NeverCancel());
             }},
        };
        for (auto& operation : operations) {
            DiagnosticsCaptureBegin();
            HRESULT hr = operation.second(*MakeImageRecorder(path));
            std::string diagnostics = DiagnosticsCaptureEnd();
            EXPECT_EQ(IMAPI_E_DEVICE_NOTACCESSIBLE, hr) << c.name << ", " << operation.first;
            EXPECT_NE(std::string::npos, diagnostics.find(path)) << c.name << ", " << operation.first;
            EXPECT_EQ(before, ModeOf(path)) << c.name << ", " << operation.first;
        }
        EXPECT_EQ("keep me", ReadWholeFile(victim)) << c.name;
    }
    EXPECT_EQ(0u, ModeOf(dir.path() + "/none"));
}

// While one recorder holds an image, every other one (another run, as far as the lock goes) is
// refused as a busy drive is, and changes nothing; an erase or a write during a write included.
TEST(ImageRecorderSafety, OneHolderAtATime) {
    TempDir dir;
    for (bool absent : {true, false}) {
        std::string path = dir.path() + "/held.iso";
        unlink(path.c_str());
        if (!absent) dir.WriteFile("held.iso", "");
        auto first = MakeImageRecorder(path);
        auto second = MakeImageRecorder(path);
        ASSERT_EQ(S_OK, first->Open());
        if (!absent) {
            EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, second->Open());
        }
        std::string bytes(3u << 20, 'f');
        BytesSource source(bytes);
        std::vector<HRESULT> during;
        HRESULT written = first->Write(source, [&](int64_t done, int64_t) {
            if (done > 0 && during.empty()) {
                BytesSource other(std::string(2048, 's'));
                during.push_back(second->Write(other, NeverCancel()));
                during.push_back(second->Erase(false));
                during.push_back(second->Erase(true));
                during.push_back(second->Open());
            }
            return false;
        });
        EXPECT_EQ(S_OK, written);
        EXPECT_EQ(std::vector<HRESULT>(4, IMAPI_E_DEVICE_STILL_IN_USE), during) << "absent: " << absent;
        // The new image is held too until the recorder closes.
        EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, second->Erase(false));
        EXPECT_EQ(S_OK, first->Close());
        EXPECT_EQ(bytes, ReadWholeFile(path));
        EXPECT_EQ(S_OK, second->Open());
        EXPECT_EQ(S_OK, second->Erase(false));
        EXPECT_EQ(S_OK, second->Close());
        EXPECT_EQ(std::vector<std::string>{"held.iso"}, FolderEntries(dir.path()));
    }
}

// Two recorders that both opened a blank (absent) disc: the first to write creates and holds it.
TEST(ImageRecorderSafety, TwoWritersOfAnAbsentImageMeetAtOneLock) {
    TempDir dir;
    std::string path = dir.path() + "/blank.iso";
    auto first = MakeImageRecorder(path);
    auto second = MakeImageRecorder(path);
    ASSERT_EQ(S_OK, first->Open());
    ASSERT_EQ(S_OK, second->Open());
    HRESULT secondWrite = S_OK;
    BytesSource source(std::string(2u << 20, '1'));
    EXPECT_EQ(S_OK, first->Write(source, [&](int64_t, int64_t) {
        BytesSource other(std::string(2048, '2'));
        if (secondWrite == S_OK) secondWrite = second->Write(other, NeverCancel());
        return false;
    }));
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, secondWrite);
    first->Close();
    BytesSource late(std::string(2048, '3'));
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_DISCFULL, second->Write(late, NeverCancel()));
    DiagnosticsCaptureEnd();
    second->Close();
    EXPECT_EQ(std::string(2u << 20, '1'), ReadWholeFile(path));
}

// A write that fails onto an absent image takes away the empty image it made to hold the disc.
TEST(ImageRecorderSafety, FailedWriteOntoAnAbsentImageLeavesNoImage) {
    TempDir dir;
    std::string path = dir.path() + "/gone.iso";
    auto recorder = MakeImageRecorder(path);
    ASSERT_EQ(S_OK, recorder->Open());
    BytesSource source(std::string(4u << 20, 'c'));
    EXPECT_EQ(IMAPI_E_USERABORT, recorder->Write(source, [](int64_t done, int64_t) { return done > 0; }));
    EXPECT_EQ(S_OK, recorder->Close());
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

// Erasing empties the file in place: a file with other names (a hard link planted beside it) is
// not erased, since every name would lose its content.
TEST(ImageRecorderSafety, ImageWithOtherHardLinksIsNotErased) {
    TempDir dir;
    std::string other = dir.WriteFile("other.txt", "somebody's data");
    std::string path = dir.path() + "/linked.iso";
    ASSERT_EQ(0, link(other.c_str(), path.c_str()));
    for (bool full : {false, true}) {
        DiagnosticsCaptureBegin();
        EXPECT_EQ(IMAPI_E_DEVICE_NOTACCESSIBLE, MakeImageRecorder(path)->Erase(full));
        EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find(path + ": has other hard links"));
    }
    EXPECT_EQ("somebody's data", ReadWholeFile(other));
}

TEST(ImageRecorderSafety, NewImageKeepsOnlyThePermissionBitsOfTheOld) {
    TempDir dir;
    struct Case {
        mode_t old;
        mode_t expected;
    } cases[] = {{06777, 0777}, {01640, 0640}, {04600, 0600}, {0604, 0604}};
    for (const Case& c : cases) {
        std::string path = dir.WriteFile("mode.iso", "");
        ASSERT_EQ(0, chmod(path.c_str(), c.old));
        BytesSource source(std::string(2048, 'm'));
        ASSERT_EQ(S_OK, MakeImageRecorder(path)->Write(source, NeverCancel()));
        EXPECT_EQ(S_IFREG | c.expected, ModeOf(path)) << std::oct << c.old;
        unlink(path.c_str());
    }
}

// Erase fails with the system's reason on standard error, and a disc that cannot be written is not
// reported as writable.
TEST(ImageRecorderSafety, UnwritableImageIsReportedSoAndItsEraseSaysWhy) {
    TempDir dir;
    std::string path = dir.WriteFile("locked/out.iso", "data");
    chmod(dir.path().c_str(), 0755);
    chmod((dir.path() + "/locked").c_str(), 0555);
    chmod(path.c_str(), 0444);
    ChildResult result = RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        MediaState media;
        if (MakeImageRecorder(path)->QueryMedia(&media) != S_OK) return 1;
        if (media.flags & MEDIA_WRITABLE) return 2;
        HRESULT hr = MakeImageRecorder(path)->Erase(false);
        return hr == IMAPI_E_FILEACCESS ? 0 : 3;
    });
    EXPECT_EQ(0, result.wholeStatus) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("cannot erase " + path + ": Permission denied")) << result.errors;
    EXPECT_EQ("data", ReadWholeFile(path));
    chmod((dir.path() + "/locked").c_str(), 0755);
}

TEST(ImageRecorderSafety, ReadOnlyFileSystemIsNotWritable) {
    TempDir dir;
    std::string mountPoint = dir.MakeDir("ro");
    if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
        GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    MediaState media;
    HRESULT hr = MakeImageRecorder(mountPoint + "/out.iso")->QueryMedia(&media);
    BytesSource source(std::string(2048, 'r'));
    DiagnosticsCaptureBegin();
    HRESULT written = MakeImageRecorder(mountPoint + "/out.iso")->Write(source, NeverCancel());
    std::string diagnostics = DiagnosticsCaptureEnd();
    umount(mountPoint.c_str());
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(MEDIA_RW | MEDIA_BLANK, media.flags);
    EXPECT_EQ(IMAPI_E_FILEACCESS, written);
    EXPECT_NE(std::string::npos, diagnostics.find("Read-only file system")) << diagnostics;
}

}  // namespace
