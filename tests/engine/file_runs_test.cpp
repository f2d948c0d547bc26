// The file-run ledger: markers only this recording's ledger recognises, once each; one ledger open
// at a time; a cap on run files open at once; files of runs nobody took closed with the ledger.
#include "platform/imapi/file_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

class FileRunLedgerTest : public ::testing::Test {
protected:
    // A run over a fresh descriptor of a file of the temporary folder.
    FileRun NewRun() {
        static int count = 0;
        std::string path = dir.WriteFile("f" + std::to_string(count++), std::string(kSmallestFileRun, 'x'));
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return FileRun(fd, path, 0, kSmallestFileRun, true);
    }

    // Registers a run; answers its marker as the first block of the image would hold it.
    std::vector<uint8_t> Register(bool* kept = nullptr) {
        std::vector<uint8_t> block(FileRun::kBlockBytes, 0);
        bool registered = RegisterFileRun(NewRun(), block.data());
        if (kept) *kept = registered;
        return block;
    }

    static bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

    TempDir dir;
};

TEST_F(FileRunLedgerTest, AMarkerIsTakenOnceAndOnlyByItsOwnLedger) {
    std::vector<uint8_t> stale;
    {
        auto earlier = FileRunLedger::Open();
        ASSERT_TRUE(earlier);
        stale = Register();
    }
    auto ledger = FileRunLedger::Open();
    ASSERT_TRUE(ledger);
    std::vector<uint8_t> marker = Register();
    FileRun run;
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    std::vector<uint8_t> unknownNumber = marker;
    unknownNumber[kFileRunMarkerBytes - 1] ^= 0x40;
    std::vector<uint8_t> otherKey = marker;
    otherKey[0] ^= 1;
    std::vector<uint8_t> zeros(FileRun::kBlockBytes, 0);
    for (const Case& refused : {Case{"a marker of an earlier recording", stale},
                                Case{"this key with a number never given", unknownNumber},
                                Case{"another key with a given number", otherKey}, Case{"a block of zeros", zeros}}) {
        EXPECT_FALSE(ledger->Take(refused.block.data(), refused.block.size(), &run)) << refused.what;
    }
    EXPECT_FALSE(ledger->Take(marker.data(), kFileRunMarkerBytes - 1, &run)) << "a block too short for a marker";
    ASSERT_TRUE(ledger->Take(marker.data(), marker.size(), &run));
    EXPECT_TRUE(IsOpen(run.Descriptor()));
    EXPECT_FALSE(ledger->Take(marker.data(), marker.size(), &run)) << "a marker taken twice";
}

TEST_F(FileRunLedgerTest, OneLedgerIsOpenAtATimeAndRunsNeedOne) {
    bool kept = true;
    Register(&kept);
    EXPECT_FALSE(kept) << "no recording takes runs";
    EXPECT_FALSE(WantsFileRun(kSmallestFileRun));
    auto ledger = FileRunLedger::Open();
    ASSERT_TRUE(ledger);
    EXPECT_FALSE(FileRunLedger::Open()) << "a second recording reads its files itself";
    EXPECT_TRUE(WantsFileRun(kSmallestFileRun));
    EXPECT_FALSE(WantsFileRun(kSmallestFileRun - 1));
    ledger.reset();
    EXPECT_FALSE(WantsFileRun(kSmallestFileRun));
    EXPECT_TRUE(FileRunLedger::Open()) << "the next recording opens one again";
}

// Runs in the ledger and runs handed over count alike; a run closed makes room again.
TEST_F(FileRunLedgerTest, CapsTheRunFilesOpenAtOnce) {
    auto ledger = FileRunLedger::Open(2);
    ASSERT_TRUE(ledger);
    std::vector<uint8_t> first = Register();
    Register();
    EXPECT_EQ(2u, ledger->OpenRuns());
    EXPECT_FALSE(WantsFileRun(kSmallestFileRun));
    bool kept = true;
    Register(&kept);
    EXPECT_FALSE(kept);
    FileRun taken;
    ASSERT_TRUE(ledger->Take(first.data(), first.size(), &taken));
    EXPECT_EQ(2u, ledger->OpenRuns()) << "a run handed over still holds its file";
    taken = FileRun();
    EXPECT_EQ(1u, ledger->OpenRuns());
    EXPECT_TRUE(WantsFileRun(kSmallestFileRun));
}

TEST_F(FileRunLedgerTest, ClosesTheFilesOfRunsNobodyTookWhenTheRecordingEnds) {
    auto ledger = FileRunLedger::Open();
    ASSERT_TRUE(ledger);
    FileRun run = NewRun();
    const int fd = run.Descriptor();
    uint8_t marker[kFileRunMarkerBytes];
    ASSERT_TRUE(RegisterFileRun(std::move(run), marker));
    EXPECT_TRUE(IsOpen(fd));
    ledger.reset();
    EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
