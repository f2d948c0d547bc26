// The image recorder taking an image's tail: the large files laid out last, copied in by the
// recorder itself once the directories confirm where they go. The recorder here may claim to share
// extents, so that the files are also put on even blocks on any file system (the kernel then copies
// bytes instead of sharing them). The image is read back by bsdtar and xorriso; files changed after
// the tail was taken, and a cancel once it was, fail the recording and leave the disc as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "support/file_contents.h"
#include "support/forwarding_recorder.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

constexpr uint64_t kBlock = 2048;
constexpr uint64_t kLarge = 64 * 1024;

uint64_t BlocksOf(uint64_t size) { return (size + kBlock - 1) / kBlock; }

// What the recorder saw of the image's tail.
struct TailWatch {
    bool taken = false;
    int failed = 0;  // times the recorder said a file did not hold the bytes laid out
    std::vector<uint64_t> blocks;  // each tail file's blocks, in the order they are copied
    // Runs right after the source handed a tail over, before the recorder opens its first file.
    std::function<void()> afterTake;
};

// Passes the image on, noting the tail when one is handed over.
class TailWatchingSource : public ForwardingSource {
public:
    TailWatchingSource(ImageSource& inner, TailWatch& watch) : ForwardingSource(inner), watch_(watch) {}

    ImageTail* TakeTail() override {
        ImageTail* tail = ForwardingSource::TakeTail();
        if (!tail) return nullptr;
        watch_.taken = true;
        for (size_t file = 0; file < tail->Files(); ++file) watch_.blocks.push_back(BlocksOf(tail->FileBytes(file)));
        if (watch_.afterTake) watch_.afterTake();
        return tail;
    }
    void FileRunFailed() override {
        ++watch_.failed;
        ForwardingSource::FileRunFailed();
    }

private:
    TailWatch& watch_;
};

// The real image recorder, by default as if its folder were on a file system that shares extents.
class TailRecorder : public ForwardingRecorder {
public:
    explicit TailRecorder(const std::string& path) : ForwardingRecorder(MakeImageRecorder(path)) {}

    bool SharesFileExtents() const override { return shares; }
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        TailWatchingSource watching(source, watch);
        return ForwardingRecorder::Write(watching, progress);
    }

    TailWatch watch;
    bool shares = true;
};

// A file of the image as xorriso finds it through the Joliet tree.
struct Extent {
    uint64_t block;
    uint64_t size;
};

// Every file's first block and size, by its path on the disc.
std::map<std::string, Extent> ImageExtents(const std::string& image) {
    ChildResult listed = RunProgram("/usr/bin/xorriso", {"-abort_on", "FATAL", "-joliet", "on", "-indev", image,
                                                        "-find", "/", "-exec", "report_lba", "--"});
    EXPECT_EQ(0, listed.shellStatus) << listed.errors;
    // "File data lba:  0 ,  start ,  blocks ,  size , '/path'"
    std::map<std::string, Extent> extents;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        unsigned long long part = 0, start = 0, blocks = 0, size = 0;
        char path[4096] = {};
        if (sscanf(line.c_str(), "File data lba: %llu , %llu , %llu , %llu , '%4095[^']'", &part, &start, &blocks,
                   &size, path) == 5) {
            EXPECT_EQ(0u, part) << line;  // never a file in several extents
            extents[path] = {start, size};
        }
    }
    return extents;
}

// The image unpacked into a new folder of `into` by bsdtar; the folder's path.
std::string Unpack(const std::string& image, const TempDir& into, const std::string& name) {
    const std::string folder = into.MakeDir(name);
    ChildResult unpacked = RunProgram("/usr/bin/bsdtar", {"-xf", image, "-C", folder});
    EXPECT_EQ(0, unpacked.shellStatus) << unpacked.errors;
    return folder;
}

off_t FileSize(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A file staged from the sources' folder, and its path on the disc.
struct StagedFile {
    const char* disc;
    const char* source;
    size_t size;
};

struct ImageTailRun : ::testing::Test {
    TempDir sources;
    TempDir discs;
    std::string target = discs.path() + "/out.iso";
    LoggingSink sink;
    std::shared_ptr<TailRecorder> device;
    std::unique_ptr<EngineHarness> engine;
    std::string errors;

    void Start() {
        engine.reset();
        device = std::make_shared<TailRecorder>(target);
        engine.reset(new EngineHarness({device}));
        UINT_PTR cookie = 0;
        ASSERT_EQ(S_OK, engine->master->ProgressAdvise(&sink, &cookie));
    }

    HRESULT Record() {
        DiagnosticsCaptureBegin();
        HRESULT hr = engine->master->RecordDisc(FALSE, FALSE);
        errors = DiagnosticsCaptureEnd();
        return hr;
    }

    // A source file of `size` bytes, its bytes its own.
    std::string Source(const std::string& name, size_t size) {
        return sources.WriteFile(name, Pattern(size, static_cast<unsigned>(std::hash<std::string>()(name))));
    }

    // Stages the files, a note, a range of the stash and an empty folder, records them, and checks
    // the image as bsdtar and xorriso read it.
    void RecordAndCheckLayout(const std::vector<StagedFile>& files, const std::string& unpackInto) {
        TreeStorage* top = TreeStorage::Create();
        TreeStorage* data = top->AddFolder(u"data");
        TreeStorage* deeper = data->AddFolder(u"deeper");
        top->AddFolder(u"empty");
        top->AddBytes(u"note.txt", "a note");
        data->AddBytes(u"stashed.bin", std::string(kLarge + 5, 's'));  // a range of the stash: large too
        for (const StagedFile& file : files) {
            std::string name = file.disc;
            TreeStorage* folder = top;
            if (name.compare(0, 13, "/data/deeper/") == 0) {
                folder = deeper;
                name = name.substr(13);
            } else if (name.compare(0, 6, "/data/") == 0) {
                folder = data;
                name = name.substr(6);
            } else {
                name = name.substr(1);
            }
            folder->AddFile(std::u16string(name.begin(), name.end()), sources.path() + "/" + file.source);
        }
        ASSERT_EQ(S_OK, engine->Stage(top));
        ASSERT_EQ(S_OK, Record()) << errors;
        EXPECT_EQ("", errors);
        ASSERT_TRUE(device->watch.taken);
        EXPECT_EQ(0, device->watch.failed);
        // Each of the four large files once, whatever names it has, and the stash's range.
        EXPECT_EQ(5u, device->watch.blocks.size());

        const std::string unpacked = Unpack(target, discs, unpackInto);
        for (const StagedFile& file : files)
            EXPECT_TRUE(ReadWholeFile(unpacked + file.disc) == ReadWholeFile(sources.path() + "/" + file.source))
                << file.disc;
        EXPECT_EQ("a note", ReadWholeFile(unpacked + "/note.txt"));
        EXPECT_EQ(std::string(kLarge + 5, 's'), ReadWholeFile(unpacked + "/data/stashed.bin"));

        const off_t imageSize = FileSize(target);
        ASSERT_EQ(0, imageSize % static_cast<off_t>(kBlock));
        const uint64_t imageBlocks = static_cast<uint64_t>(imageSize) / kBlock;
        const std::map<std::string, Extent> extents = ImageExtents(target);
        uint64_t tailStart = imageBlocks, tailEnd = 0, otherEnd = 0;
        std::vector<StagedFile> all = files;
        all.push_back({"/data/stashed.bin", nullptr, kLarge + 5});
        all.push_back({"/note.txt", nullptr, 6});
        for (const StagedFile& file : all) {
            SCOPED_TRACE(file.disc);
            auto found = extents.find(file.disc);
            ASSERT_NE(extents.end(), found);
            const Extent& extent = found->second;
            EXPECT_EQ(file.size, extent.size);
            const uint64_t end = extent.block + BlocksOf(extent.size);
            if (file.size >= kLarge) {
                if (device->shares) {
                    EXPECT_EQ(0u, extent.block % 2);
                }
                tailStart = std::min(tailStart, extent.block);
                tailEnd = std::max(tailEnd, end);
            } else {
                otherEnd = std::max(otherEnd, end);
            }
        }
        // The fillers before odd-placed files are named by no directory.
        EXPECT_EQ(all.size(), extents.size());
        EXPECT_EQ(imageBlocks, tailEnd);
        EXPECT_LE(otherEnd, tailStart);
        // Nothing but the files, and where extents are shared at most a block of zeros before each.
        uint64_t tailBlocks = 0;
        for (uint64_t blocks : device->watch.blocks) tailBlocks += blocks;
        if (device->shares) {
            EXPECT_LE(tailEnd - tailStart, tailBlocks + device->watch.blocks.size() - 1);
        } else {
            EXPECT_EQ(tailEnd - tailStart, tailBlocks);
        }
        const uint64_t largeBlocks =
            BlocksOf(kLarge) + BlocksOf(100 * 1024 + 3) + BlocksOf(2 * 1024 * 1024 + 7) + 41 + BlocksOf(kLarge + 5);
        EXPECT_EQ(largeBlocks, tailBlocks);
    }
};

// Sizes on both sides of the threshold, of odd and even block counts, one file under two paths and
// another under two names (a hard link), among small files and folders, with and without a boot
// image: the large files end the image, each on an even block where extents are shared and one
// after another where not, and every file reads back as its source.
TEST_F(ImageTailRun, LargeFilesEndTheImageAndReadBackWhole) {
    const std::vector<StagedFile> files = {
        {"/almost.bin", "almost.bin", kLarge - 1},  // one byte short of large
        {"/data/exact.bin", "exact.bin", kLarge},   // 32 blocks
        {"/data/odd.bin", "odd.bin", 100 * 1024 + 3},  // 51 blocks
        {"/data/deeper/big.bin", "big.bin", 2 * 1024 * 1024 + 7},  // 1025 blocks
        {"/forty-one.bin", "forty-one.bin", 41 * kBlock},
        {"/data/odd-again.bin", "odd.bin", 100 * 1024 + 3},  // the same path staged twice
        {"/linked.bin", "linked.bin", 41 * kBlock},  // a hard link to forty-one.bin
        {"/data/small.bin", "small.bin", 5000},
    };
    for (const StagedFile& file : files)
        if (!PathExists(sources.path() + "/" + file.source) && std::string(file.source) != "linked.bin")
            Source(file.source, file.size);
    ASSERT_EQ(0, link((sources.path() + "/forty-one.bin").c_str(), (sources.path() + "/linked.bin").c_str()));
    struct Case {
        const char* what;
        bool shares;
        bool boot;
        const char* unpackInto;
    } cases[] = {
        {"extents shared", true, false, "unpacked-shared"},
        {"extents shared, a boot image", true, true, "unpacked-boot"},
        {"extents not shared", false, false, "unpacked-plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool boot = c.boot;
        unlink(target.c_str());
        Start();
        device->shares = c.shares;
        if (boot) {
            ASSERT_EQ(S_OK, engine->SetBoot(0, Pattern(5 * kBlock, 99)));
        }
        RecordAndCheckLayout(files, c.unpackInto);
        if (boot) {
            const std::string extracted = discs.MakeDir("boot");
            ChildResult read = RunProgram("/usr/bin/xorriso", {"-abort_on", "FATAL", "-osirrox", "on", "-indev", target,
                                                               "-extract_boot_images", extracted + "/"});
            EXPECT_EQ(0, read.shellStatus) << read.errors;
            EXPECT_TRUE(Pattern(5 * kBlock, 99) == ReadWholeFile(extracted + "/eltorito_img1_bios.img"));
        }
    }
}

// A source changed between the layout and its copy into the tail fails the recording, naming that
// file and no other; the blank disc stays as it was (an image recorder writes only onto a blank
// disc: an empty file), with nothing beside it. The change is made to the tail's first file and to
// its last, so that a failure after other files were copied is seen too.
TEST_F(ImageTailRun, AFileChangedAfterTheTailWasTakenFailsTheRecording) {
    struct Change {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;  // nullptr: in the system's own words
    } changes[] = {
        {"rewritten in place",
         [](const std::string& path) {
             int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_LE(0, fd);
             const std::string other(3000, '#');
             EXPECT_EQ(static_cast<ssize_t>(other.size()), pwrite(fd, other.data(), other.size(), 10000));
             close(fd);
         },
         "modified while the disc was being recorded"},
        {"grown", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 300 * 1024)); }, "size changed"},
        {"removed", [](const std::string& path) { EXPECT_EQ(0, unlink(path.c_str())); },
         "No such file or directory"},
        {"replaced by a folder",
         [](const std::string& path) {
             EXPECT_EQ(0, unlink(path.c_str()));
             EXPECT_EQ(0, mkdir(path.c_str(), 0700));
         },
         nullptr},
        // Never waited on: no writer will ever come.
        {"replaced by a FIFO",
         [](const std::string& path) {
             EXPECT_EQ(0, unlink(path.c_str()));
             EXPECT_EQ(0, mkfifo(path.c_str(), 0600));
         },
         nullptr},
    };
    // Three large files of different block counts, so that a tail file is known by its blocks.
    const std::map<uint64_t, std::string> byBlocks = {
        {BlocksOf(kLarge), "one.bin"}, {BlocksOf(200 * 1024 + 1), "two.bin"}, {BlocksOf(150 * 1024), "three.bin"}};
    for (const Change& change : changes) {
        for (bool last : {false, true}) {
            SCOPED_TRACE(std::string(change.what) + (last ? ", the last file" : ", the first file"));
            for (const std::string& name : FolderEntries(sources.path())) {
                const std::string path = sources.path() + "/" + name;
                if (rmdir(path.c_str()) != 0) unlink(path.c_str());
            }
            for (const auto& [blocks, name] : byBlocks)
                Source(name, name == "one.bin" ? kLarge : name == "two.bin" ? 200 * 1024 + 1 : 150 * 1024);
            Source("small.bin", 3000);
            unlink(target.c_str());
            discs.WriteFile("out.iso", "");
            struct stat before = {};
            ASSERT_EQ(0, stat(target.c_str(), &before));

            Start();
            TreeStorage* top = TreeStorage::Create();
            for (const char* name : {"one.bin", "two.bin", "three.bin", "small.bin"})
                top->AddFile(std::u16string(name, name + strlen(name)), sources.path() + "/" + name);
            ASSERT_EQ(S_OK, engine->Stage(top));
            std::string changed;
            device->watch.afterTake = [&] {
                const std::vector<uint64_t>& blocks = device->watch.blocks;
                ASSERT_EQ(3u, blocks.size());
                changed = sources.path() + "/" + byBlocks.at(last ? blocks.back() : blocks.front());
                change.make(changed);
            };
            EXPECT_EQ(IMAPI_E_FILEACCESS, Record());
            ASSERT_TRUE(device->watch.taken);
            EXPECT_EQ(1, device->watch.failed);
            EXPECT_NE(std::string::npos, errors.find("cannot read " + changed)) << errors;
            if (change.reason) {
                EXPECT_NE(std::string::npos, errors.find(change.reason)) << errors;
            }
            for (const auto& [blocks, name] : byBlocks)
                if (sources.path() + "/" + name != changed) {
                    EXPECT_EQ(std::string::npos, errors.find(name)) << errors;
                }
            EXPECT_EQ("BurnComplete 80040218", sink.log.back());
            struct stat after = {};
            ASSERT_EQ(0, stat(target.c_str(), &after));
            EXPECT_EQ(0, after.st_size);
            EXPECT_EQ(before.st_ino, after.st_ino);
            EXPECT_EQ(std::vector<std::string>{"out.iso"}, FolderEntries(discs.path()));
            EXPECT_EQ(std::vector<std::string>{}, OpenFilesUnder(sources.path()));
        }
    }
}

// A cancel once the tail was taken, while its files are copied beside the reading of the rest,
// ends the recording as a cancel; the blank disc stays as it was, with nothing beside it. (The
// copies may be done before the cancel is looked at: the kernel copies a few MiB in no time.)
TEST_F(ImageTailRun, ACancelWhileTheTailIsCopiedKeepsTheOldDisc) {
    const std::string large = Source("large.bin", 40u << 20);
    const std::string other = Source("other.bin", 3u << 20);
    discs.WriteFile("out.iso", "");
    struct stat before = {};
    ASSERT_EQ(0, stat(target.c_str(), &before));
    Start();
    TreeStorage* top = TreeStorage::Create();
    top->AddFile(u"large.bin", large);
    top->AddFile(u"other.bin", other);
    top->AddBytes(u"note.txt", "a note");
    ASSERT_EQ(S_OK, engine->Stage(top));
    device->watch.afterTake = [&] { sink.cancel = true; };
    EXPECT_EQ(IMAPI_E_USERABORT, Record());
    EXPECT_TRUE(device->watch.taken);
    EXPECT_EQ(0, device->watch.failed);
    EXPECT_EQ("", errors);
    EXPECT_EQ("BurnComplete 8004020d", sink.log.back());
    // Whether the copies had ended by then or not, none goes on after the recording.
    EXPECT_EQ(std::vector<std::string>{}, OpenFilesUnder(sources.path()));
    struct stat after = {};
    ASSERT_EQ(0, stat(target.c_str(), &after));
    EXPECT_EQ(0, after.st_size);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(std::vector<std::string>{"out.iso"}, FolderEntries(discs.path()));
}

}  // namespace
