// Two disc masters recording at the same time in one process, each onto its own image recorder that
// copies large files itself: each recording's files reach its own ledger and no other, so both discs
// hold every file's bytes (read back by pycdlib), and each recorder really took runs.
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/imapi/iso/iso_library.h"
#include "support/file_contents.h"
#include "support/forwarding_recorder.h"
#include "support/temp_dir.h"

namespace {

// Holds each arrival until all have come (or a generous time has passed), so that the recordings
// surely run side by side: each image started, with its ledger lent, before either is written.
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}
    void Arrive() {
        std::unique_lock<std::mutex> hold(lock_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(hold, std::chrono::seconds(20), [this] { return arrived_ >= expected_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int arrived_ = 0;
    const int expected_;
};

// Passes the image on, counting the runs the recorder takes from it. The image's tail, which the
// recorder would copy in without meeting a marker, is refused, so that its large files stream as
// runs marked with each recording's own key.
class CountingSource : public ForwardingSource {
public:
    using ForwardingSource::ForwardingSource;
    ImageTail* TakeTail() override { return nullptr; }
    bool TakeFileRun(const uint8_t* block, FileRun* run) override {
        bool taken = ForwardingSource::TakeFileRun(block, run);
        if (taken) ++taken_;
        return taken;
    }
    int Taken() const { return taken_; }

private:
    int taken_ = 0;
};

// An image recorder that meets the other recording before it writes and counts the runs it took.
class MeetingRecorder : public ForwardingRecorder {
public:
    MeetingRecorder(const std::string& path, Meeting& meeting)
        : ForwardingRecorder(MakeImageRecorder(path)), meeting_(meeting) {}
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        meeting_.Arrive();
        CountingSource counting(source);
        HRESULT hr = ForwardingRecorder::Write(counting, progress);
        runsTaken = counting.Taken();
        return hr;
    }

    int runsTaken = 0;

private:
    Meeting& meeting_;
};

std::string Sha256(const std::string& bytes) {
    TempDir dir;
    ChildResult result = RunProgram("/usr/bin/sha256sum", {dir.WriteFile("bytes", bytes)});
    return result.output.substr(0, 64);
}

TEST(TwoRecordings, EachTakesItsOwnFileRunsAndBothDiscsHoldEveryFile) {
    EnsureIsoLibrary();
    constexpr int kRecordings = 2;
    constexpr int kFiles = 6;
    TempDir dir;
    Meeting meeting(kRecordings);
    struct Recording {
        std::string target;
        std::shared_ptr<MeetingRecorder> recorder;
        std::unique_ptr<EngineHarness> engine;
        std::vector<std::string> contents;
        HRESULT result = E_FAIL;
    };
    std::vector<Recording> recordings(kRecordings);
    for (int r = 0; r < kRecordings; ++r) {
        Recording& recording = recordings[r];
        recording.target = dir.path() + "/disc" + std::to_string(r) + ".iso";
        recording.recorder = std::make_shared<MeetingRecorder>(recording.target, meeting);
        if (!recording.recorder->CopiesFileRuns()) GTEST_SKIP() << "built without file runs";
        recording.engine = std::make_unique<EngineHarness>(std::vector<std::shared_ptr<RecorderDevice>>{recording.recorder});
        TreeStorage* top = TreeStorage::Create();
        for (int f = 0; f < kFiles; ++f) {
            // Same names on both discs, other bytes: a file of one disc on the other shows at once.
            recording.contents.push_back(Pattern(kSmallestFileRun * 4 + 777 * f, 100 * r + f));
            std::string name = "f" + std::to_string(f) + ".bin";
            top->AddFile(std::u16string(name.begin(), name.end()),
                         dir.WriteFile("src" + std::to_string(r) + "/" + name, recording.contents.back()));
        }
        ASSERT_EQ(S_OK, recording.engine->Stage(top));
    }

    std::vector<std::thread> threads;
    for (Recording& recording : recordings)
        threads.emplace_back([&recording] { recording.result = recording.engine->master->RecordDisc(FALSE, FALSE); });
    for (std::thread& thread : threads) thread.join();

    for (int r = 0; r < kRecordings; ++r) {
        const Recording& recording = recordings[r];
        EXPECT_EQ(S_OK, recording.result) << "disc " << r;
        EXPECT_LT(0, recording.recorder->runsTaken) << "disc " << r << " read every file through libisofs";
        std::string listing = ListImage(recording.target);
        for (int f = 0; f < kFiles; ++f) {
            const std::string& bytes = recording.contents[f];
            EXPECT_NE(std::string::npos, listing.find("file /f" + std::to_string(f) + ".bin " +
                                                      std::to_string(bytes.size()) + " " + Sha256(bytes)))
                << "disc " << r << ":\n"
                << listing;
        }
    }
}

}  // namespace
