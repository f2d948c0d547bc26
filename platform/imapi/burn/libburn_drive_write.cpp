// Writing an image as one data track that closes the disc.
#include <algorithm>
#include <string>

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/burn/drive_failures.h"
#include "platform/imapi/burn/drive_waiting.h"
#include "platform/imapi/burn/image_feed.h"
#include "platform/imapi/burn/libburn_drive.h"
#include "platform/imapi/burn/medium_reading.h"

namespace {

constexpr int kBlockBytes = 2048;
// A 4 MiB ring buffer keeps a real drive fed while the image is built from many small files.
constexpr int kFifoChunks = 2048;

// The libburn objects of one write, freed together whatever way the write ends.
struct WriteJob {
    burn::burn_source* feed = nullptr;
    burn::burn_source* fifo = nullptr;
    burn::burn_disc* disc = nullptr;
    burn::burn_session* session = nullptr;
    burn::burn_track* track = nullptr;
    burn::burn_write_opts* options = nullptr;

    WriteJob() = default;
    WriteJob(const WriteJob&) = delete;
    WriteJob& operator=(const WriteJob&) = delete;
    // The feed is detached first: the fifo's reader thread may outlive the write by a moment and
    // must not reach the image source after the caller took it back.
    ~WriteJob() {
        if (feed) ImageFeed::Of(feed)->Detach();
        if (options) burn::burn_write_opts_free(options);
        if (disc) burn::burn_disc_free(disc);
        if (session) burn::burn_session_free(session);
        if (track) burn::burn_track_free(track);
        if (fifo) burn::burn_source_free(fifo);
        if (feed) burn::burn_source_free(feed);
    }
};

// One session with one mode-1 track fed through the fifo, closed after writing (no multi-session).
HRESULT BuildJob(WriteJob& job, burn::burn_drive* drive, ImageSource& source, std::string* reasons) {
    job.feed = ImageFeed::Create(source);
    job.fifo = burn::burn_fifo_source_new(job.feed, kBlockBytes, kFifoChunks, 0);
    job.disc = burn::burn_disc_create();
    job.session = burn::burn_session_create();
    job.track = burn::burn_track_create();
    job.options = burn::burn_write_opts_new(drive);
    if (!job.fifo || !job.disc || !job.session || !job.track || !job.options) return IMAPI_E_INITIALIZE_WRITE;
    burn::burn_track_define_data(job.track, 0, 0, 1, BURN_MODE1);
    if (burn::burn_track_set_source(job.track, job.fifo) != burn::BURN_SOURCE_OK) return IMAPI_E_INITIALIZE_WRITE;
    burn::burn_session_add_track(job.session, job.track, BURN_POS_END);
    burn::burn_disc_add_session(job.disc, job.session, BURN_POS_END);
    burn::burn_write_opts_set_multi(job.options, 0);
    burn::burn_write_opts_set_underrun_proof(job.options, 1);
    std::string text(BURN_REASONS_LEN, '\0');
    burn::burn_write_types type = burn::burn_write_opts_auto_write_type(job.options, job.disc, &text[0], 0);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    *reasons = text;
    return type == burn::BURN_WRITE_NONE ? IMAPI_E_INITIALIZE_WRITE : S_OK;
}

int64_t BlocksOf(uint64_t bytes) { return static_cast<int64_t>((bytes + kBlockBytes - 1) / kBlockBytes); }

// Polls the running write to its end, reporting the blocks done (libburn's counters read 0 once it
// is idle, so the last seen value is kept), and cancels it when the progress callback asks to: the
// cancel is repeated at each poll because libburn heeds it only once the drive is writing.
WriteEnding FollowWrite(DriveSlot& slot, WriteJob& job, int64_t total, const WriteProgress& progress,
                        std::vector<LibburnMessage>* messages) {
    WriteEnding ending;
    int64_t done = 0;
    std::vector<LibburnMessage> more =
        WaitUntilIdle(slot, [&](burn::burn_drive_status, const burn::burn_progress& report) {
            if (report.sectors > 0) done = std::min<int64_t>(std::max(report.sector, 0), total);
            if (!ending.cancelled && progress && progress(done, total)) ending.cancelled = true;
            if (ending.cancelled) burn::burn_drive_cancel(slot.Drive());
        });
    messages->insert(messages->end(), more.begin(), more.end());
    ImageFeed* feed = ImageFeed::Of(job.feed);
    ending.wroteWell = burn::burn_drive_wrote_well(slot.Drive()) != 0;
    ending.sourceFailed = feed->Failed();
    ending.imageDone = feed->Complete();
    return ending;
}

}  // namespace

HRESULT LibburnDrive::Write(ImageSource& source, const WriteProgress& progress) {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    DriveUse use(*slot_, GrabMode::kUse);
    if (FAILED(use.Result())) return use.Result();
    MediumFacts facts = ReadMediumFacts(slot_->Drive());
    slot_->ReportMessages();
    HRESULT refusal = WriteRefusal(facts, source.Size());
    if (FAILED(refusal)) return refusal;
    return WriteImage(source, facts, progress);
}

HRESULT LibburnDrive::WriteImage(ImageSource& source, const MediumFacts& facts, const WriteProgress& progress) {
    WriteJob job;
    std::string reasons;
    HRESULT built = BuildJob(job, slot_->Drive(), source, &reasons);
    slot_->ReportMessages();
    if (FAILED(built)) {
        if (!reasons.empty()) ReportDiagnostic(Path(), reasons);
        return built;
    }
    ApplyRequestedSpeed(facts.profile);
    std::vector<LibburnMessage> messages;
    auto start = [&] { burn::burn_disc_write(job.options, job.disc); };
    if (!StartOperation(*slot_, start, &messages)) return IMAPI_E_DEVICE_STILL_IN_USE;
    const int64_t total = BlocksOf(source.Size());
    WriteEnding ending = FollowWrite(*slot_, job, total, progress, &messages);
    HRESULT result = WriteOutcome(ending, messages);
    if (SUCCEEDED(result) && progress) progress(total, total);
    ReassessIfHeld();
    return result;
}
