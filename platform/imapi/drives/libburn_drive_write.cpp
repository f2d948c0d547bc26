// Writing an image as one data track that closes the disc.
#include <algorithm>
#include <string>
#include <vector>

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/drives/drive_failures.h"
#include "platform/imapi/drives/drive_waiting.h"
#include "platform/imapi/drives/image_feed.h"
#include "platform/imapi/drives/libburn_drive.h"
#include "platform/imapi/drives/medium_inquiry.h"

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
// The write type is chosen afterwards, per attempt.
HRESULT BuildJob(WriteJob& job, burn::burn_drive* drive, ImageSource& source) {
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
    return S_OK;
}

const char* WriteTypeName(burn::burn_write_types type) {
    switch (type) {
    case burn::BURN_WRITE_SAO:
        return "SAO";
    case burn::BURN_WRITE_TAO:
        return "TAO";
    case burn::BURN_WRITE_RAW:
        return "RAW";
    default:
        return "packet";
    }
}

void SetWriteType(WriteJob& job, burn::burn_write_types type) {
    // SAO on CD takes its own block type; every other data write takes plain mode-1 blocks.
    int block = type == burn::BURN_WRITE_SAO ? burn::BURN_BLOCK_SAO : burn::BURN_BLOCK_MODE1;
    burn::burn_write_opts_set_write_type(job.options, type, block);
}

std::string ReasonsText(const std::string& buffer) { return buffer.substr(0, buffer.find('\0')); }

// The write types libburn accepts for this job on the loaded medium: its own choice first, then
// every other one it would take, so that a drive that refuses the first can still be written.
// Empty when the medium takes none; `reasons` then says why.
std::vector<burn::burn_write_types> AcceptedWriteTypes(WriteJob& job, std::string* reasons) {
    std::string text(BURN_REASONS_LEN, '\0');
    burn::burn_write_types chosen = burn::burn_write_opts_auto_write_type(job.options, job.disc, &text[0], 0);
    *reasons = ReasonsText(text);
    std::vector<burn::burn_write_types> types;
    if (chosen == burn::BURN_WRITE_NONE) return types;
    types.push_back(chosen);
    for (burn::burn_write_types other : {burn::BURN_WRITE_SAO, burn::BURN_WRITE_TAO}) {
        if (other == chosen) continue;
        SetWriteType(job, other);
        std::string ignored(BURN_REASONS_LEN, '\0');
        // Bit 0: check the type that is set instead of choosing one.
        if (burn::burn_write_opts_auto_write_type(job.options, job.disc, &ignored[0], 1) == other)
            types.push_back(other);
    }
    return types;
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
    ending.imageUntouched = feed->Untouched();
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
    // A new DVD+RW or BD-RE is formatted before its first write, as the user would have to.
    if (facts.format == FormatState::kUnformatted) {
        HRESULT formatted = FormatDisc(false, true);
        if (FAILED(formatted)) return formatted;
        facts = ReadMediumFacts(slot_->Drive());
        slot_->ReportMessages();
        refusal = WriteRefusal(facts, source.Size());
        if (FAILED(refusal)) return refusal;
    }
    return WriteImage(source, facts, progress);
}

HRESULT LibburnDrive::WriteImage(ImageSource& source, const MediumFacts& facts, const WriteProgress& progress) {
    std::vector<burn::burn_write_types> types;
    {
        WriteJob probe;
        std::string reasons;
        HRESULT built = BuildJob(probe, slot_->Drive(), source);
        if (SUCCEEDED(built)) types = AcceptedWriteTypes(probe, &reasons);
        slot_->ReportMessages();
        if (FAILED(built)) return built;
        if (types.empty()) {
            if (!reasons.empty()) ReportDiagnostic(Path(), reasons);
            return IMAPI_E_INITIALIZE_WRITE;
        }
    }
    ApplyRequestedSpeed(facts.profile);
    HRESULT result = IMAPI_E_INITIALIZE_WRITE;
    for (size_t attempt = 0; attempt < types.size(); ++attempt) {
        bool retry = false;
        result = WriteAs(types[attempt], source, progress, attempt + 1 < types.size() ? &retry : nullptr);
        if (!retry) break;
        ReportDiagnostic(Path(), std::string("the drive refused to write in ") + WriteTypeName(types[attempt]) +
                                     " mode; writing in " + WriteTypeName(types[attempt + 1]) + " mode");
    }
    ReassessIfHeld();
    return result;
}

// One attempt with one write type. When `retry` is given, it is set if the drive refused the type
// before taking any data and the medium is still blank.
HRESULT LibburnDrive::WriteAs(burn::burn_write_types type, ImageSource& source, const WriteProgress& progress,
                              bool* retry) {
    WriteJob job;
    HRESULT built = BuildJob(job, slot_->Drive(), source);
    slot_->ReportMessages();
    if (FAILED(built)) return built;
    SetWriteType(job, type);
    std::vector<LibburnMessage> messages;
    auto start = [&] { burn::burn_disc_write(job.options, job.disc); };
    if (!StartOperation(*slot_, start, &messages)) return IMAPI_E_DEVICE_STILL_IN_USE;
    const int64_t total = BlocksOf(source.Size());
    WriteEnding ending = FollowWrite(*slot_, job, total, progress, &messages);
    HRESULT result = WriteOutcome(ending, messages);
    if (SUCCEEDED(result) && progress) progress(total, total);
    if (FAILED(result) && retry) *retry = WorthAnotherWriteType(ending, MediumStillBlank());
    return result;
}

// libburn's view of the medium is stale after a write: look again.
bool LibburnDrive::MediumStillBlank() {
    burn::burn_drive_re_assess(slot_->Drive(), 0);
    MediumFacts facts = ReadMediumFacts(slot_->Drive());
    slot_->ReportMessages();
    return facts.status == burn::BURN_DISC_BLANK;
}
