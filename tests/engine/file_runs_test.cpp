// The file-run ledger: markers only this recording's ledger recognises, once each; ledgers of
// recordings running at once kept apart; a slot that gives runs only while a ledger is lent to it; a
// cap on run files open at once; files of runs nobody took closed with the ledger.
#include "platform/imapi/file_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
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
    std::vector<uint8_t> Register(FileRunLedger& ledger, bool* kept = nullptr) {
        std::vector<uint8_t> block(FileRun::kBlockBytes, 0);
        bool registered = ledger.Register(NewRun(), block.data());
        if (kept) *kept = registered;
        return block;
    }

    static bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

    TempDir dir;
};

TEST_F(FileRunLedgerTest, AMarkerIsTakenOnceAndOnlyByItsOwnLedger) {
    std::vector<uint8_t> stale;
    {
        FileRunLedger earlier;
        stale = Register(earlier);
    }
    FileRunLedger ledger;
    FileRunLedger neighbour;  // another recording's, open at the same time
    std::vector<uint8_t> marker = Register(ledger);
    std::vector<uint8_t> neighbours = Register(neighbour);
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
                                Case{"a marker of a recording running beside it", neighbours},
                                Case{"this key with a number never given", unknownNumber},
                                Case{"another key with a given number", otherKey}, Case{"a block of zeros", zeros}}) {
        EXPECT_FALSE(ledger.Take(refused.block.data(), refused.block.size(), &run)) << refused.what;
    }
    EXPECT_FALSE(ledger.Take(marker.data(), kFileRunMarkerBytes - 1, &run)) << "a block too short for a marker";
    ASSERT_TRUE(ledger.Take(marker.data(), marker.size(), &run));
    EXPECT_TRUE(IsOpen(run.Descriptor()));
    EXPECT_FALSE(ledger.Take(marker.data(), marker.size(), &run)) << "a marker taken twice";
    EXPECT_FALSE(neighbour.Take(marker.data(), marker.size(), &run)) << "taken by the recording beside it";
    EXPECT_TRUE(neighbour.Take(neighbours.data(), neighbours.size(), &run));
}

// A staged image's streams see runs only while a recording has lent its ledger to that image.
TEST_F(FileRunLedgerTest, ASlotGivesRunsOnlyWhileALedgerIsLent) {
    FileRunSlot* slot = new FileRunSlot();
    uint8_t marker[kFileRunMarkerBytes];
    EXPECT_FALSE(slot->Wants(kSmallestFileRun)) << "no recording takes runs";
    EXPECT_FALSE(slot->Register(NewRun(), marker));
    {
        FileRunLedger ledger;
        slot->Lend(&ledger);
        EXPECT_TRUE(slot->Wants(kSmallestFileRun));
        EXPECT_FALSE(slot->Wants(kSmallestFileRun - 1));
        ASSERT_TRUE(slot->Register(NewRun(), marker));
        EXPECT_EQ(1u, ledger.OpenRuns());
        slot->Lend(nullptr);
        EXPECT_FALSE(slot->Wants(kSmallestFileRun));
    }
    // A stream keeps the slot after the image that made it lets it go.
    FileRunSlot* kept = slot->Acquire();
    slot->Release();
    EXPECT_FALSE(kept->Wants(kSmallestFileRun));
    kept->Release();
}

// Runs in the ledger and runs handed over count alike; a run closed makes room again.
TEST_F(FileRunLedgerTest, CapsTheRunFilesOpenAtOnce) {
    FileRunLedger ledger(2);
    std::vector<uint8_t> first = Register(ledger);
    Register(ledger);
    EXPECT_EQ(2u, ledger.OpenRuns());
    EXPECT_FALSE(ledger.Wants(kSmallestFileRun));
    bool kept = true;
    Register(ledger, &kept);
    EXPECT_FALSE(kept);
    FileRun taken;
    ASSERT_TRUE(ledger.Take(first.data(), first.size(), &taken));
    EXPECT_EQ(2u, ledger.OpenRuns()) << "a run handed over still holds its file";
    taken = FileRun();
    EXPECT_EQ(1u, ledger.OpenRuns());
    EXPECT_TRUE(ledger.Wants(kSmallestFileRun));
}

TEST_F(FileRunLedgerTest, ClosesTheFilesOfRunsNobodyTookWhenTheRecordingEnds) {
    auto ledger = std::make_unique<FileRunLedger>();
    FileRun run = NewRun();
    const int fd = run.Descriptor();
    uint8_t marker[kFileRunMarkerBytes];
    ASSERT_TRUE(ledger->Register(std::move(run), marker));
    EXPECT_TRUE(IsOpen(fd));
    ledger.reset();
    EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
