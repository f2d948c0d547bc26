// LibburnDrive run against libburn's stdio pseudo-drive (a file standing in for a drive): the write
// path, the feed, progress, cancel and the grab bookkeeping run for real without an optical drive.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/drives/drive_slot.h"
#include "platform/imapi/drives/libburn_drive.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// A large image made on the fly, counting what was read of it.
class GeneratedImage : public ImageSource {
public:
    // A read is clamped to what is left, so read_ never passes size_ and the unsigned subtraction
    // cannot wrap. Once the image is used up, Read answers 0. The bytes are filled in on demand,
    // so a size of 1 GiB costs no memory here.
    explicit GeneratedImage(uint64_t size) : size_(size) {}
    uint64_t Size() const override { return size_; }
    int64_t Read(uint8_t* buffer, size_t size) override {
        size_t count = static_cast<size_t>(std::min<uint64_t>(size, size_ - read_));
        std::memset(buffer, 0x5a, count);
        read_ += count;
        return static_cast<int64_t>(count);
    }
    uint64_t BytesRead() const { return read_; }

private:
    uint64_t size_;
    uint64_t read_ = 0;
};

// An image held in memory; it can be told to break or to end early after some bytes.
class MemoryImage : public ImageSource {
public:
    explicit MemoryImage(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t Read(uint8_t* buffer, size_t size) override {
        // The failure is checked only where a read starts, so a read that starts below the offset
        // may run past it. With failAt_ at 204800 and reads of 65536 bytes, the reads at 0, 65536,
        // 131072 and 196608 succeed and the one at 262144 fails. at_ then stays put, so later
        // reads fail alike.
        if (failAt_ >= 0 && at_ >= static_cast<size_t>(failAt_)) return failWith_;
        size_t count = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        return static_cast<int64_t>(count);
    }
    // A negative result acts as a read error and 0 as an early end. Size() keeps telling the full
    // length in both cases, which is how a writer can tell that bytes are missing.
    void FailAt(int64_t offset, int64_t result) {
        failAt_ = offset;
        failWith_ = result;
    }

private:
    std::string bytes_;
    size_t at_ = 0;
    // Negative means the image never breaks.
    int64_t failAt_ = -1;
    int64_t failWith_ = -1;
};

std::string PatternBytes(size_t blocks) {
    std::string bytes(blocks * 2048, '\0');
    // i * 7 alone repeats every 256 bytes and would make all blocks alike. Adding the block number
    // tells neighbours apart: block 0 starts with 0, block 1 (i = 2048) with 14336 + 1, which is 1
    // in the low byte. A block lost or swapped with its neighbour therefore shows in a comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 2048) & 0xff);
    return bytes;
}

// One stdio pseudo-drive writing to a file in a temporary folder, handed over ungrabbed as a scan
// would hand over a real drive.
class StdioDrive {
public:
    explicit StdioDrive(const std::string& target) {
        EXPECT_TRUE(StartLibburn());
        std::string address = "stdio:" + target;
        // The call wants a writable char*, hence &address[0]. It leaves the drive grabbed, so the
        // release below is needed before a device can do its own grab in Open or Write.
        EXPECT_EQ(1, burn::burn_drive_scan_and_grab(&infos_, &address[0], 0));
        burn::burn_drive_release(infos_[0].drive, 0);
        DriveIdentity identity;
        identity.path = target;
        identity.vendor = "Test";
        identity.product = "Stdio";
        identity.revision = "1.0";
        slot_ = std::make_shared<DriveSlot>(infos_[0].drive, identity);
    }
    // The slot holds a drive pointer that came out of infos_, so it is dropped before the array is
    // freed. Devices share the slot; the tests declare them after the StdioDrive, so they are
    // destroyed first.
    ~StdioDrive() {
        slot_.reset();
        burn::burn_drive_info_free(infos_);
        TakeLibburnMessages();
    }
    // Each call makes a separate device over the same slot, which lets a test set two devices
    // competing for one drive.
    std::unique_ptr<LibburnDrive> MakeDevice() { return std::make_unique<LibburnDrive>(slot_); }

private:
    burn::burn_drive_info* infos_ = nullptr;
    std::shared_ptr<DriveSlot> slot_;
};

class BurnStdioDriveTest : public ::testing::Test {
protected:
    void SetUp() override { DiagnosticsCaptureBegin(); }
    void TearDown() override { DiagnosticsCaptureEnd(); }
    // Must stay ahead of target_: members are initialised in the order of declaration, and target_
    // is built from dir_.path().
    TempDir dir_;
    std::string target_ = dir_.path() + "/disc.iso";
};

TEST_F(BurnStdioDriveTest, WritesTheWholeImageAndReportsProgressToTheEnd) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    std::string bytes = PatternBytes(600);
    MemoryImage image(bytes);
    std::vector<std::pair<int64_t, int64_t>> reports;
    ASSERT_EQ(S_OK, device->Open());
    // Answering false lets the write go on; true would cancel it.
    HRESULT hr = device->Write(image, [&](int64_t done, int64_t total) {
        reports.emplace_back(done, total);
        return false;
    });
    EXPECT_EQ(S_OK, device->Close());
    EXPECT_EQ(S_OK, hr);
    // Only the first bytes.size() bytes are compared, so the file may be longer than the image. A
    // shorter file still fails, as substr then gives fewer bytes.
    EXPECT_EQ(bytes, ReadWholeFile(target_).substr(0, bytes.size()));
    ASSERT_FALSE(reports.empty());
    // Progress counts blocks of 2048 bytes, so 600 blocks (1228800 bytes) must end at 600 of 600.
    // The loop after it allows the same count twice in a row but no step back.
    EXPECT_EQ(std::make_pair(int64_t{600}, int64_t{600}), reports.back());
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1].first, reports[i].first);
}

TEST_F(BurnStdioDriveTest, WritesWithoutAnOpenByGrabbingForTheWriteOnly) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    std::string bytes = PatternBytes(40);
    MemoryImage image(bytes);
    EXPECT_EQ(S_OK, device->Write(image, nullptr));
    EXPECT_EQ(bytes, ReadWholeFile(target_).substr(0, bytes.size()));
    // The drive was given back: another device can open it.
    auto other = drive.MakeDevice();
    // The first device is still alive here, so it is the end of its Write, and not its destructor,
    // that must have freed the drive.
    EXPECT_EQ(S_OK, other->Open());
    EXPECT_EQ(S_OK, other->Close());
}

TEST_F(BurnStdioDriveTest, CancelFromTheProgressCallbackStopsTheWriteWithUserAbort) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    const uint64_t size = uint64_t{1} << 30;
    GeneratedImage image(size);
    int calls = 0;
    // Answers false on the first report and true on the second. The image is 1 GiB (524288
    // blocks), so there is plenty left to read when the cancel arrives.
    HRESULT hr = device->Write(image, [&](int64_t, int64_t) { return ++calls >= 2; });
    EXPECT_EQ(IMAPI_E_USERABORT, hr);
    EXPECT_EQ(2, calls);  // asked once more after the cancel would be one call too many
    EXPECT_LT(image.BytesRead(), size);
}

// libburn's worker of a cancelled write lingers after the drive reads idle and refuses a new job
// meanwhile; the next write waits for it instead of failing (or, worse, passing without writing).
TEST_F(BurnStdioDriveTest, AWriteRightAfterACancelledOneStillWritesTheImage) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    ASSERT_EQ(S_OK, device->Open());
    GeneratedImage big(uint64_t{1} << 30);
    // Cancels at the first report. The device stays open across both writes, so the second one
    // starts under the same grab.
    ASSERT_EQ(IMAPI_E_USERABORT, device->Write(big, [](int64_t, int64_t) { return true; }));
    std::string bytes = PatternBytes(300);
    MemoryImage image(bytes);
    EXPECT_EQ(S_OK, device->Write(image, nullptr));
    EXPECT_EQ(S_OK, device->Close());
    // The cancelled image consists of 0x5a bytes only, so anything it left in the file cannot pass
    // for the pattern.
    EXPECT_EQ(bytes, ReadWholeFile(target_).substr(0, bytes.size()));
}

TEST_F(BurnStdioDriveTest, AnImageThatBreaksOrEndsEarlyFailsInsteadOfBeingPadded) {
    struct Case {
        const char* name;
        int64_t result;
    };
    for (Case c : {Case{"read error", -1}, Case{"early end", 0}}) {
        SCOPED_TRACE(c.name);
        StdioDrive drive(target_);
        auto device = drive.MakeDevice();
        MemoryImage image(PatternBytes(300));
        // The image tells 300 blocks but refuses any read that starts at block 100 or later, so
        // most of it is missing. Both results must give the same error code.
        image.FailAt(100 * 2048, c.result);
        DiagnosticsCaptureBegin();
        EXPECT_EQ(IMAPI_E_GENERIC, device->Write(image, nullptr));
        // libburn's account of it reaches the user under the drive's name.
        EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find(": " + target_ + ": "));
    }
}

TEST_F(BurnStdioDriveTest, AnEmptyImageIsRefused) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    MemoryImage image("");
    // An image of size 0 gets a code of its own, apart from the IMAPI_E_GENERIC of an image that
    // fails while it is being read.
    EXPECT_EQ(IMAPI_E_INVALIDIMAGE, device->Write(image, nullptr));
}

TEST_F(BurnStdioDriveTest, OnlyOneDeviceHoldsTheDriveOpen) {
    StdioDrive drive(target_);
    auto first = drive.MakeDevice();
    auto second = drive.MakeDevice();
    ASSERT_EQ(S_OK, first->Open());
    // Opening again by the device that already holds the drive succeeds and is not counted: the
    // single Close further down is enough to let the second device in.
    EXPECT_EQ(S_OK, first->Open());
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, second->Open());
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, second->Eject());
    EXPECT_EQ(S_OK, second->Close());  // closing what one does not hold changes nothing
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, second->Open());
    EXPECT_EQ(S_OK, first->Close());
    EXPECT_EQ(S_OK, second->Open());
}

TEST_F(BurnStdioDriveTest, ADeviceThatGoesWhileOpenGivesTheDriveBack) {
    StdioDrive drive(target_);
    auto first = drive.MakeDevice();
    ASSERT_EQ(S_OK, first->Open());
    // No Close comes before this, so the destructor has to give the drive back.
    first.reset();
    auto second = drive.MakeDevice();
    EXPECT_EQ(S_OK, second->Open());
}

TEST_F(BurnStdioDriveTest, AFileDriveShowsAWritableBlankMediumThatCannotBeErased) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    ASSERT_EQ(S_OK, device->Open());
    MediaState state;
    ASSERT_EQ(S_OK, device->QueryMedia(&state));
    EXPECT_EQ(MEDIA_CDDA_CDROM, state.type);
    EXPECT_EQ(MEDIA_WRITABLE | MEDIA_BLANK, state.flags);
    EXPECT_GT(state.freeBlocks, 0);
    // Quick and full erase are both refused for this medium, although it is writable.
    EXPECT_EQ(IMAPI_E_MEDIUM_INVALIDTYPE, device->Erase(false));
    EXPECT_EQ(IMAPI_E_MEDIUM_INVALIDTYPE, device->Erase(true));
    EXPECT_EQ(E_POINTER, device->QueryMedia(nullptr));
}

TEST_F(BurnStdioDriveTest, WriteSpeedsAreKeptForTheWriteAndNegativeOnesRefused) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    EXPECT_EQ(E_INVALIDARG, device->SetWriteSpeed(-2));
    EXPECT_EQ(S_OK, device->SetWriteSpeed(0));
    EXPECT_EQ(S_OK, device->SetWriteSpeed(16));
    // Zero is allowed because a file may have no top speed to tell.
    EXPECT_GE(device->MaxWriteSpeed(), 0);
    std::string bytes = PatternBytes(20);
    MemoryImage image(bytes);
    EXPECT_EQ(S_OK, device->Write(image, nullptr));
}

TEST_F(BurnStdioDriveTest, IdentityComesFromTheScan) {
    StdioDrive drive(target_);
    auto device = drive.MakeDevice();
    std::string vendor, product, revision;
    device->DisplayNames(&vendor, &product, &revision);
    EXPECT_EQ("Test Stdio 1.0", vendor + " " + product + " " + revision);
    // The path is the one put into the DriveIdentity, without the "stdio:" prefix that libburn's
    // address needs.
    EXPECT_EQ(target_, device->Path());
    EXPECT_EQ(RECORDER_CDR, device->RecorderType());
}

}  // namespace
