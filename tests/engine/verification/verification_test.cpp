// Reading a recorded disc back (IDiscVerification) through a real image recorder: a good disc
// verifies; a recorder that corrupts a block on its way to the medium, and a source changed after
// the recording, are named, and the files around them are not.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "platform/disc_verification.h"
#include "support/file_contents.h"
#include "support/forwarding_recorder.h"
#include "support/test_environment.h"

namespace {

constexpr size_t kBlock = 2048;

// A sink that also logs what it is told of a verification.
class VerifyLoggingSink : public ComObject<ComInterface<IDiscMasterProgressEvents, IID_IDiscMasterProgressEvents>,
                                           ComInterface<IDiscVerificationEvents, IID_IDiscVerificationEvents>> {
public:
    std::vector<std::string> log;
    DISC_VERIFICATION_SUMMARY summary = {};
    bool cancelWhileVerifying = false;

    HRESULT QueryCancel(boolean* answer) override {
        *answer = cancelWhileVerifying && verifying_ ? 0xFF : 0;
        return S_OK;
    }
    HRESULT NotifyPnPActivity() override { return S_OK; }
    HRESULT NotifyAddProgress(LONG, LONG) override { return S_OK; }
    HRESULT NotifyBlockProgress(LONG, LONG) override { return S_OK; }
    HRESULT NotifyTrackProgress(LONG, LONG) override { return S_OK; }
    HRESULT NotifyPreparingBurn(LONG) override { return S_OK; }
    HRESULT NotifyClosingDisc(LONG) override { return Log("ClosingDisc"); }
    HRESULT NotifyBurnComplete(HRESULT status) override { return Log("BurnComplete " + Hex(status)); }
    HRESULT NotifyEraseComplete(HRESULT) override { return S_OK; }
    HRESULT NotifyVerifyStarting() override {
        verifying_ = true;
        return Log("VerifyStarting");
    }
    HRESULT NotifyVerifyProgress(LONG done, LONG total) override {
        if (done == total) Log("Verified " + std::to_string(done) + "/" + std::to_string(total));
        return S_OK;
    }
    HRESULT NotifyVerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY* result) override {
        summary = *result;
        verifying_ = false;
        return Log("VerifyComplete " + Hex(status));
    }

private:
    static std::string Hex(HRESULT status) {
        char text[16];
        snprintf(text, sizeof text, "%08x", static_cast<unsigned>(status));
        return text;
    }
    HRESULT Log(const std::string& entry) {
        log.push_back(entry);
        return S_OK;
    }
    void Released(LONG) override {}
    bool verifying_ = false;
};

// Changes one byte of every block that begins with `marker` as the image passes to the recorder,
// and notes whether the recorder took the image's tail.
class CorruptingSource : public ForwardingSource {
public:
    CorruptingSource(ImageSource& inner, std::string marker, bool* tailTaken, bool refuseTail)
        : ForwardingSource(inner), marker_(std::move(marker)), tailTaken_(tailTaken), refuseTail_(refuseTail) {}
    int64_t Read(uint8_t* buffer, size_t size) override {
        int64_t count = ForwardingSource::Read(buffer, size);
        for (int64_t at = 0; at + static_cast<int64_t>(kBlock) <= count; at += kBlock)
            if (!marker_.empty() && memcmp(buffer + at, marker_.data(), marker_.size()) == 0) buffer[at + 100] ^= 0x5a;
        return count;
    }
    // Refused, the tail streams from the generator as runs.
    ImageTail* TakeTail() override {
        if (refuseTail_) return nullptr;
        ImageTail* tail = ForwardingSource::TakeTail();
        if (tail) *tailTaken_ = true;
        return tail;
    }

private:
    std::string marker_;
    bool* tailTaken_;
    bool refuseTail_;
};

// The real image recorder, its blocks passed through the source corrupted on their way when a
// marker is set (the files it copies itself, of 64 KiB or more, never pass there).
class CorruptingRecorder : public ForwardingRecorder {
public:
    CorruptingRecorder(const std::string& path, std::string marker)
        : ForwardingRecorder(MakeImageRecorder(path)), marker_(std::move(marker)) {}

    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        CorruptingSource corrupting(source, marker_, &tailTaken, refuseTail);
        HRESULT hr = ForwardingRecorder::Write(corrupting, progress);
        if (afterWrite) afterWrite();
        return hr;
    }
    // As a drive, a write cannot be held back: the disc is written at once.
    bool HoldNextWrite() override { return !actsAsDrive && ForwardingRecorder::HoldNextWrite(); }
    // As if the image's folder were on XFS or Btrfs: large files go last, and the recorder takes
    // them as the image's tail (the kernel copies their bytes where it cannot share extents).
    bool SharesFileExtents() const override { return sharesExtents || ForwardingRecorder::SharesFileExtents(); }
    HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) override {
        HRESULT hr = ForwardingRecorder::ReadBack(first, count, buffer, blocksRead);
        if (corruptBlock && *blocksRead > 0) {
            const int64_t block = corruptBlock(Inner());
            if (block >= first && block < first + *blocksRead) buffer[(block - first) * kBlock + corruptByte] ^= 0x5a;
        }
        return hr;
    }
    HRESULT Eject() override {
        ejected = true;
        return ForwardingRecorder::Eject();
    }

    bool actsAsDrive = false;
    bool sharesExtents = false;
    bool refuseTail = false;
    bool ejected = false;
    bool tailTaken = false;
    // A block that reads back with one byte changed, as a medium that stored it wrong: found on the
    // disc as written (through the recorder itself).
    std::function<int64_t(RecorderDevice& written)> corruptBlock;
    size_t corruptByte = 0;
    std::function<void()> afterWrite;

private:
    std::string marker_;
};

// Bytes of `size` that no other file of the test holds, each block beginning with `tag`.
std::string Pattern(const std::string& tag, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + tag.size()) % 26);
    for (size_t at = 0; at + tag.size() <= size; at += kBlock) memcpy(&bytes[at], tag.data(), tag.size());
    return bytes;
}

struct VerifyRun : ::testing::Test {
    TempDir dir;
    std::string target = dir.path() + "/out.iso";
    std::string marker;  // set before the engine is made to corrupt the blocks that begin with it
    VerifyLoggingSink sink;
    std::shared_ptr<CorruptingRecorder> device;
    std::unique_ptr<EngineHarness> engine;

    void Start() {
        device = std::make_shared<CorruptingRecorder>(target, marker);
        engine.reset(new EngineHarness({device}));
        UINT_PTR cookie = 0;
        ASSERT_EQ(S_OK, engine->master->ProgressAdvise(&sink, &cookie));
        IDiscVerification* verification = nullptr;
        ASSERT_EQ(S_OK, engine->master->QueryInterface(IID_IDiscVerification, reinterpret_cast<void**>(&verification)));
        EXPECT_EQ(S_OK, verification->SetVerifyAfterRecording(TRUE));
        verification->Release();
    }

    // Three files side by side in a folder, from files on disk, and one in memory at the root;
    // `big`, when given, is staged as /data/big.bin as well.
    void StageNeighbours(const std::string& big = "") {
        TreeStorage* top = TreeStorage::Create();
        TreeStorage* folder = top->AddFolder(u"data");
        if (!big.empty()) folder->AddFile(u"big.bin", big);
        for (const char* name : {"first.bin", "second.bin", "third.bin"}) {
            std::string path = dir.WriteFile(std::string("src/") + name, Pattern(std::string("<") + name + ">", 5 * kBlock + 77));
            folder->AddFile(std::u16string(name, name + strlen(name)), path);
        }
        top->AddBytes(u"note.txt", "a note");
        ASSERT_EQ(S_OK, engine->SetVolumeName(u"Checked"));
        ASSERT_EQ(S_OK, engine->Stage(top));
    }

    HRESULT Record(bool eject = false) {
        DiagnosticsCaptureBegin();
        HRESULT hr = engine->master->RecordDisc(FALSE, eject ? TRUE : FALSE);
        errors = DiagnosticsCaptureEnd();
        return hr;
    }

    std::string errors;
};

TEST_F(VerifyRun, AGoodDiscVerifiesBeforeTheBurnIsComplete) {
    Start();
    StageNeighbours();
    ASSERT_EQ(S_OK, Record(true)) << errors;
    EXPECT_EQ("", errors);
    ASSERT_GE(sink.log.size(), 5u);
    EXPECT_EQ("ClosingDisc", sink.log[0]);
    EXPECT_EQ("VerifyStarting", sink.log[1]);
    EXPECT_EQ("Verified ", sink.log[2].substr(0, 9));
    EXPECT_EQ("VerifyComplete 00000000", sink.log[3]);
    EXPECT_EQ("BurnComplete 00000000", sink.log[4]);
    EXPECT_EQ(4u, sink.summary.files);
    EXPECT_EQ(1u, sink.summary.folders);
    EXPECT_EQ(3u * (5 * kBlock + 77) + 6, sink.summary.bytes);
    EXPECT_EQ(0u, sink.summary.differences);
    EXPECT_TRUE(device->ejected);
}

TEST_F(VerifyRun, ABootImageAndLabelAreComparedToo) {
    Start();
    StageNeighbours();
    ASSERT_EQ(S_OK, engine->SetBoot(0, Pattern("<boot>", 4 * kBlock)));
    ASSERT_EQ(S_OK, Record()) << errors;
    EXPECT_EQ("", errors);
    EXPECT_TRUE(sink.summary.bootImage);
}

TEST_F(VerifyRun, ABlockCorruptedOnItsWayToTheDiscNamesItsFileAlone) {
    marker = "<second.bin>";
    Start();
    StageNeighbours();
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record(true));
    EXPECT_NE(std::string::npos, errors.find(": /data/second.bin: first differing byte at offset 100 (block "))
        << errors;
    EXPECT_EQ(std::string::npos, errors.find("first.bin")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("third.bin")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("note.txt")) << errors;
    // Found twice: the disc holds other bytes than were sent, and other bytes than the source's.
    EXPECT_NE(std::string::npos, errors.find(" of the disc differ from what was recorded: /data/second.bin\n")) << errors;
    EXPECT_EQ(2u, sink.summary.differences);
    EXPECT_EQ("BurnComplete 80040240", sink.log.back());
    EXPECT_FALSE(device->ejected);
}

// An image recorder puts the new image in place only once it verified: a difference or a cancel
// during verification leaves the disc as it was, absent or blank, and says so. A drive's disc is
// written whatever the verification says, and stays in the drive.
TEST_F(VerifyRun, OnlyAVerifiedImageTakesTheOldOnesPlace) {
    struct Case {
        const char* what;
        bool drive;
        bool corrupt;  // else cancelled while verifying
        bool blankFile;  // the disc before: an empty file, else no file
        HRESULT status;
        const char* said;
    } cases[] = {
        {"a difference, no image before", false, true, false, DISC_E_VERIFYFAILED,
         "out.iso: the new disc was not put in place; the disc is left as it was"},
        {"a difference, a blank image before", false, true, true, DISC_E_VERIFYFAILED,
         "out.iso: the new disc was not put in place; the disc is left as it was"},
        {"a cancel, a blank image before", false, false, true, IMAPI_E_USERABORT,
         "out.iso: the new disc was not put in place; the disc is left as it was"},
        {"a cancel, no image before", false, false, false, IMAPI_E_USERABORT,
         "out.iso: the new disc was not put in place; the disc is left as it was"},
        {"a drive's difference", true, true, false, DISC_E_VERIFYFAILED, nullptr},
        {"a drive's cancel", true, false, false, IMAPI_E_USERABORT,
         "out.iso: the disc was written but not verified: the verification was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(target.c_str());
        if (c.blankFile) dir.WriteFile("out.iso", "");
        struct stat before = {};
        stat(target.c_str(), &before);
        marker = c.corrupt ? "<second.bin>" : "";
        sink.log.clear();
        sink.cancelWhileVerifying = !c.corrupt;
        Start();
        device->actsAsDrive = c.drive;
        StageNeighbours();
        EXPECT_EQ(c.status, Record());
        if (c.said) {
            EXPECT_NE(std::string::npos, errors.find(c.said)) << errors;
        }
        if (!c.drive) {
            EXPECT_EQ(std::string::npos, errors.find("not verified")) << errors;
        }
        struct stat after = {};
        const bool present = stat(target.c_str(), &after) == 0;
        if (c.drive) {
            EXPECT_TRUE(present && after.st_size > 0);
        } else {
            EXPECT_EQ(c.blankFile, present);
            if (present) {
                EXPECT_EQ(0, after.st_size);
                EXPECT_EQ(before.st_ino, after.st_ino);
            }
            // Nothing left beside it either.
            const std::vector<std::string> left =
                c.blankFile ? std::vector<std::string>{"out.iso", "src"} : std::vector<std::string>{"src"};
            EXPECT_EQ(left, FolderEntries(dir.path()));
        }
        engine.reset();
    }
}

uint32_t Little32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24; }
uint32_t Big32(const uint8_t* at) { return at[3] | at[2] << 8 | at[1] << 16 | static_cast<uint32_t>(at[0]) << 24; }

std::vector<uint8_t> ReadBlock(RecorderDevice& disc, int64_t block) {
    std::vector<uint8_t> bytes(kBlock);
    int64_t read = 0;
    EXPECT_EQ(S_OK, disc.ReadBack(block, 1, bytes.data(), &read));
    return bytes;
}

// The Joliet supplementary descriptor: the first type-2 descriptor after the primary one.
std::vector<uint8_t> JolietDescriptor(RecorderDevice& disc) {
    for (int64_t block = 17; block < 32; ++block) {
        std::vector<uint8_t> descriptor = ReadBlock(disc, block);
        if (descriptor[0] == 2) return descriptor;
    }
    ADD_FAILURE() << "no Joliet descriptor";
    return std::vector<uint8_t>(kBlock);
}

// One byte of a structure changed as the disc reads back: the whole track is compared with what
// was sent, and the block is named as the structure it holds (ECMA-119's places: the L path table
// at byte 140 of a descriptor, the M one at 148, the root's extent at 158; a path table's second
// entry, the first folder, has its extent at byte 12).
TEST_F(VerifyRun, AChangedStructureIsNamedAsThatStructure) {
    struct Case {
        const char* named;
        size_t byte;
        std::function<int64_t(RecorderDevice&)> block;
    } cases[] = {
        {"block 16 of the disc differs from what was recorded: the primary volume descriptor", 100,
         [](RecorderDevice&) { return 16; }},
        // Its type byte: named for what was sent, not for what the disc now says it is.
        {"block 16 of the disc differs from what was recorded: the primary volume descriptor", 0,
         [](RecorderDevice&) { return 16; }},
        {"from what was recorded: the Joliet volume descriptor", 1000,
         [](RecorderDevice& disc) {
             for (int64_t block = 17; block < 32; ++block)
                 if (ReadBlock(disc, block)[0] == 2) return block;
             return int64_t{-1};
         }},
        {"from what was recorded: the L path table of the ISO 9660 tree", 12,
         [](RecorderDevice& disc) { return Little32(ReadBlock(disc, 16).data() + 140); }},
        {"from what was recorded: the M path table of the Joliet tree", 12,
         [](RecorderDevice& disc) { return Big32(JolietDescriptor(disc).data() + 148); }},
        {"from what was recorded: the directory of / in the ISO 9660 tree", 60,
         [](RecorderDevice& disc) { return Little32(ReadBlock(disc, 16).data() + 158); }},
        {"from what was recorded: the directory of /data in the Joliet tree", 60,
         [](RecorderDevice& disc) {
             const int64_t table = Little32(JolietDescriptor(disc).data() + 140);
             return Little32(ReadBlock(disc, table).data() + 12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        unlink(target.c_str());
        Start();
        device->corruptBlock = c.block;
        device->corruptByte = c.byte;
        StageNeighbours();
        EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
        EXPECT_NE(std::string::npos, errors.find(c.named)) << errors;
        EXPECT_EQ(std::string::npos, errors.find("/data/second.bin")) << errors;
        EXPECT_FALSE(PathExists(target));  // never put in place
        engine.reset();
    }
}

// The Joliet label as the disc reads back differs from the one recorded ("Checked", its first
// unit changed): named as a label, with both, and as the descriptor block that holds it.
TEST_F(VerifyRun, ALabelThatDiffersIsNamed) {
    Start();
    device->corruptBlock = [](RecorderDevice& disc) {
        for (int64_t block = 17; block < 32; ++block)
            if (ReadBlock(disc, block)[0] == 2) return block;
        return int64_t{-1};
    };
    device->corruptByte = 41;  // the low byte of the label's first UTF-16 unit, 'C'
    StageNeighbours();
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
    const std::string changed(1, static_cast<char>('C' ^ 0x5a));
    EXPECT_NE(std::string::npos,
              errors.find(": volume label: \"" + changed + "hecked\" on the disc, \"Checked\" was recorded\n"))
        << errors;
    EXPECT_NE(std::string::npos, errors.find("of the disc differs from what was recorded: the Joliet volume descriptor"))
        << errors;
    EXPECT_EQ(2u, sink.summary.differences) << errors;
}

TEST_F(VerifyRun, ABootImageCorruptedOnItsWayIsNamed) {
    marker = "<boot>";
    Start();
    StageNeighbours();
    ASSERT_EQ(S_OK, engine->SetBoot(0, Pattern("<boot>", 4 * kBlock)));
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
    EXPECT_NE(std::string::npos, errors.find("out.iso: boot image: first differing byte at offset 100")) << errors;
    EXPECT_NE(std::string::npos, errors.find("of the disc differ from what was recorded: the boot image\n")) << errors;
    EXPECT_EQ(2u, sink.summary.differences) << errors;
}

// The sources change between the last block written and the reading back.
TEST_F(VerifyRun, SourcesChangedAfterTheRecordingAreNamed) {
    struct Case {
        const char* name;
        const char* change;  // "shorter", "rewritten" or "deleted"
        const char* named;
    } cases[] = {
        {"first.bin", "shorter", ": /data/first.bin: its source " },
        {"third.bin", "rewritten", ": /data/third.bin: first differing byte at offset 0 (block "},
        {"second.bin", "deleted", ": /data/second.bin: its source "},
    };
    Start();
    StageNeighbours();
    device->afterWrite = [&] {
        for (const Case& change : cases) {
            std::string path = dir.path() + "/src/" + change.name;
            if (std::string(change.change) == "deleted") unlink(path.c_str());
            if (std::string(change.change) == "shorter") dir.WriteFile(std::string("src/") + change.name, "short");
            if (std::string(change.change) == "rewritten")
                dir.WriteFile(std::string("src/") + change.name, std::string(5 * kBlock + 77, 'z'));
        }
    };
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
    for (const Case& change : cases) EXPECT_NE(std::string::npos, errors.find(change.named)) << change.name << "\n" << errors;
    EXPECT_NE(std::string::npos, errors.find("first.bin: its source " + dir.path() + "/src/first.bin is now 5 bytes; 10317 were recorded"))
        << errors;
    EXPECT_NE(std::string::npos, errors.find("No such file or directory")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("note.txt")) << errors;
    EXPECT_EQ(3u, sink.summary.differences);
}

// Sources replaced after the recording by what a plain open would wait on for ever (a FIFO with no
// writer) or cannot read as bytes (a folder): each is named at once, and the verification ends.
TEST_F(VerifyRun, ASourceThatIsNoLongerAFileIsNamedNeverWaitedOn) {
    Start();
    StageNeighbours();
    device->afterWrite = [&] {
        const std::string fifo = dir.path() + "/src/first.bin";
        const std::string folder = dir.path() + "/src/third.bin";
        unlink(fifo.c_str());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        unlink(folder.c_str());
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    };
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
    for (const char* name : {"first.bin", "third.bin"})
        EXPECT_NE(std::string::npos, errors.find(std::string(": /data/") + name + ": its source " + dir.path() +
                                                 "/src/" + name + " is no longer a regular file"))
            << errors;
    EXPECT_EQ(std::string::npos, errors.find("second.bin")) << errors;
    EXPECT_EQ(2u, sink.summary.differences);
}

// Sources are opened and read a few files ahead of the comparison: with more files than it reads
// ahead, small and large, each is still compared with its own source, and exactly the ones changed
// after the recording are named, with the words a comparison without read-ahead would use.
TEST_F(VerifyRun, EveryFileOfAManyIsComparedWithItsOwnSource) {
    Start();
    TreeStorage* top = TreeStorage::Create();
    TreeStorage* folder = top->AddFolder(u"many");
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        snprintf(name, sizeof name, "f%03d.bin", i);
        // Large enough in all to pass what is read ahead; two too large to be read whole at once.
        const size_t size = i == 40 || i == 260 ? 1500 * 1024 + 13 : static_cast<size_t>(1 + i * 97 % 40000);
        const std::string path = dir.WriteFile(std::string("src/") + name, Pattern(std::string("<") + name + ">", size));
        folder->AddFile(std::u16string(name, name + strlen(name)), path);
        names.push_back(name);
    }
    ASSERT_EQ(S_OK, engine->Stage(top));
    const std::string src = dir.path() + "/src/";
    device->afterWrite = [&] {
        for (int i : {5, 150, 299}) {  // same size, other bytes
            std::string bytes = Pattern(std::string("<") + names[i] + ">", static_cast<size_t>(1 + i * 97 % 40000));
            bytes[bytes.size() - 1] ^= 1;
            dir.WriteFile("src/" + names[i], bytes);
        }
        unlink((src + names[200]).c_str());
        dir.WriteFile("src/" + names[260], "short");
    };
    EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
    for (int i : {5, 150, 299})
        EXPECT_NE(std::string::npos, errors.find(": /many/" + names[i] + ": first differing byte at offset " +
                                                 std::to_string(i * 97 % 40000) + " (block "))
            << names[i] << "\n" << errors;
    EXPECT_NE(std::string::npos, errors.find(": /many/" + names[200] + ": its source " + src + names[200] +
                                             " cannot be read: "))
        << errors;
    EXPECT_NE(std::string::npos, errors.find(": /many/" + names[260] + ": its source " + src + names[260] +
                                             " is now 5 bytes; 1536013 were recorded"))
        << errors;
    EXPECT_EQ(5u, sink.summary.differences) << errors;
}

TEST_F(VerifyRun, ACancelWhileVerifyingEndsAsACancel) {
    Start();
    StageNeighbours();
    sink.cancelWhileVerifying = true;
    EXPECT_EQ(IMAPI_E_USERABORT, Record());
    EXPECT_EQ("VerifyComplete 8004020d", sink.log[sink.log.size() - 2]);
    EXPECT_EQ("BurnComplete 8004020d", sink.log.back());
    EXPECT_EQ(0u, sink.summary.differences) << errors;  // a cancel names no difference
}

TEST_F(VerifyRun, WithoutTheRequestNothingIsReadBack) {
    Start();
    IDiscVerification* verification = nullptr;
    ASSERT_EQ(S_OK, engine->master->QueryInterface(IID_IDiscVerification, reinterpret_cast<void**>(&verification)));
    EXPECT_EQ(S_OK, verification->SetVerifyAfterRecording(FALSE));
    verification->Release();
    StageNeighbours();
    ASSERT_EQ(S_OK, Record()) << errors;
    EXPECT_EQ("BurnComplete 00000000", sink.log.back());
    for (const std::string& entry : sink.log) EXPECT_EQ(std::string::npos, entry.find("Verify")) << entry;
}

}  // namespace

// A file of 64 KiB or more is copied into the image by the kernel, never streaming past the
// digests: its blocks are still compared with the digests of its source's bytes, so a block the
// medium holds wrong is named both ways, as a streamed one is. A source rewritten since vouches
// for nothing: only its difference from the disc is named. The same holds whether the recorder
// takes the large files as the image's tail, which the generator never produces (on a folder that
// shares extents or not), or meets them as runs streamed by the generator (a tail refused).
TEST_F(VerifyRun, BlocksTheRecorderCopiedItselfAreComparedToo) {
    const size_t bigSize = 40 * kBlock + 77;
    struct Case {
        const char* name;
        bool corrupt;  // else the source is rewritten after the recording
        bool tail;     // the recorder takes the large file as the image's tail, else it refuses it
        bool shares;   // the recorder shares extents: the tail's files begin on even blocks
        const char* named;
        uint32_t differences;
    } cases[] = {
        {"a run block read back wrong", true, false, false, ": /data/big.bin: first differing byte at offset 4196 (block ",
         2},
        {"a run source rewritten", false, false, false, ": /data/big.bin: first differing byte at offset 0 (block ", 1},
        {"a tail block read back wrong", true, true, false,
         ": /data/big.bin: first differing byte at offset 4196 (block ", 2},
        {"a tail source rewritten", false, true, false, ": /data/big.bin: first differing byte at offset 0 (block ",
         1},
        {"an aligned tail block read back wrong", true, true, true,
         ": /data/big.bin: first differing byte at offset 4196 (block ", 2},
        {"an aligned tail source rewritten", false, true, true,
         ": /data/big.bin: first differing byte at offset 0 (block ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(target.c_str());
        Start();
        device->sharesExtents = c.shares;
        device->refuseTail = !c.tail;
        const std::string big = dir.WriteFile("src/big.bin", Pattern("<big.bin>", bigSize));
        StageNeighbours(big);
        int64_t third = -1;  // the file's third block on the disc
        if (c.corrupt) {
            device->corruptBlock = [&third](RecorderDevice& disc) {
                for (int64_t block = 16, seen = 0; third < 0 && block < 400; ++block)
                    if (memcmp(ReadBlock(disc, block).data(), "<big.bin>", 9) == 0 && ++seen == 3) third = block;
                return third;
            };
            device->corruptByte = 100;
        } else {
            device->afterWrite = [&] { dir.WriteFile("src/big.bin", std::string(bigSize, 'z')); };
        }
        EXPECT_EQ(DISC_E_VERIFYFAILED, Record());
        EXPECT_EQ(c.tail, device->tailTaken);
        EXPECT_NE(std::string::npos, errors.find(c.named)) << errors;
        EXPECT_EQ(c.corrupt, errors.find("block " + std::to_string(third) +
                                         " of the disc differs from what was recorded: /data/big.bin\n") !=
                                 std::string::npos)
            << errors;
        EXPECT_EQ(std::string::npos, errors.find("second.bin")) << errors;
        EXPECT_EQ(c.differences, sink.summary.differences) << errors;
        engine.reset();
    }
}
