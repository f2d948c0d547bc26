// RecordDisc: the staged tree becomes an image that streams to the active recorder, with progress,
// cancellation, and the staged content cleared once the disc is written.
#include <memory>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/image_generator.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/com/mastering_session.h"
#include "platform/imapi/com/percent_throttle.h"
#include "platform/imapi/com/recording_verification.h"
#include "platform/imapi/verification/track_digests.h"

namespace {

constexpr size_t kDrainChunk = 4u << 20;

// Turns the device's progress calls into the sinks' notifications and cancel questions.
class BurnProgress {
public:
    BurnProgress(ProgressSinks& sinks, LONG closingSeconds) : sinks_(sinks), closingSeconds_(closingSeconds) {}

    bool Report(int64_t done, int64_t total) {
        if (throttle_.NewPercent(done, total)) sinks_.BlockProgress(static_cast<LONG>(done), static_cast<LONG>(total));
        if (done >= total) SendClosing();
        return sinks_.CancelRequested();
    }

    void SendClosing() {
        if (closingSent_) return;
        closingSent_ = true;
        sinks_.ClosingDisc(closingSeconds_);
    }

private:
    ProgressSinks& sinks_;
    LONG closingSeconds_;
    PercentThrottle throttle_;
    bool closingSent_ = false;
};

// A simulated recording produces the whole image and throws it away.
HRESULT DrainImage(ImageSource& source, const WriteProgress& progress) {
    std::vector<uint8_t> buffer(kDrainChunk);
    uint64_t done = 0;
    const int64_t total = static_cast<int64_t>(source.Size() / 2048);
    while (done < source.Size()) {
        if (progress(static_cast<int64_t>(done / 2048), total)) return IMAPI_E_USERABORT;
        int64_t count = source.Read(buffer.data(), buffer.size());
        if (count <= 0) return IMAPI_E_FILEACCESS;
        done += static_cast<uint64_t>(count);
    }
    return progress(total, total) ? IMAPI_E_USERABORT : S_OK;
}

// A staged file that could not be read has been named, with the reason, by the stream that read it.
// libisofs's own words for that failure name no file ("UNKNOWN SOURCE") and speak of filling it
// with zeros, which the aborted write never does; they would only mislead.
void ReportMessagesAfterSourceFailure() {
    for (const IsoMessage& message : TakeIsoMessages()) {
        if (IsIsoMessageFor(message, ISO_FILE_CANT_WRITE) || IsIsoMessageFor(message, ISO_IMAGE_WRITE_CANCELED))
            continue;
        ReportIsoMessage(message);
    }
}

LONG EstimatedPreparingSeconds(int64_t blocks) { return static_cast<LONG>(1 + blocks / 250000); }

HRESULT WriteImage(MasteringSession& session, RecorderDevice& device, bool simulate, BurnProgress& progress,
                   TrackDigests* digests) {
    // A recorder that copies large files itself gets them through this recording's ledger, which
    // outlives the image. A simulated recording reads every file, as a real one would, to find those
    // that changed.
    std::unique_ptr<FileRunLedger> ledger;
    if (!simulate && device.CopiesFileRuns()) ledger.reset(new FileRunLedger());
    DiscLayout layout = session.joliet.layout();
    layout.alignLargeFiles = ledger && device.SharesFileExtents();
    std::unique_ptr<GeneratedImage> source;
    HRESULT hr = StartImage(session.staged, layout, ledger.get(), &source);
    if (SUCCEEDED(hr)) {
        WriteProgress report = [&progress](int64_t done, int64_t total) { return progress.Report(done, total); };
        if (simulate) {
            hr = DrainImage(*source, report);
        } else if (digests) {
            DigestingSource digesting(*source, *digests);
            hr = device.Write(digesting, report);
        } else {
            hr = device.Write(*source, report);
        }
        if (source->Failed()) {
            ReportMessagesAfterSourceFailure();
            ReportDiagnostic("cannot build the image", "a staged file changed, vanished or could not be read");
            hr = IMAPI_E_FILEACCESS;
        }
        if (FAILED(hr)) source->Cancel();
        source.reset();
    }
    // What libisofs says about its own cancellation is no news to the user.
    if (hr == IMAPI_E_USERABORT)
        TakeIsoMessages();
    else if (FAILED(hr))
        // A write the engine gave up (the recorder refused the image, a staged file failed) has
        // been explained by whoever stopped it.
        ReportIsoMessagesAfterCancel();
    FinishImage(session.staged);
    return hr;
}

// Verifies the disc just written. A held write that does not verify never takes the old disc's
// place; a drive's disc is written whatever the outcome, and the user is told when that disc is
// left unverified.
HRESULT VerifyWritten(MasteringSession& session, RecorderDevice& device, bool held, const TrackDigests& digests) {
    HRESULT hr = VerifyRecording(session, device, &digests);
    if (SUCCEEDED(hr)) return hr;
    if (held)
        ReportDiagnostic(device.Path(), "the new disc was not put in place; the disc is left as it was");
    else if (hr == IMAPI_E_USERABORT)
        ReportDiagnostic(device.Path(), "the disc was written but not verified: the verification was cancelled");
    return hr;
}

}  // namespace

HRESULT RecordStagedImage(MasteringSession& session, bool simulate, bool eject) {
    CDiscRecorder* recorder = session.activeRecorder;
    RecorderDevice& device = *recorder->device();
    // A disc with nothing on it is no one's wish, and on a write-once disc it is a disc lost.
    if (session.staged.Empty()) {
        ReportDiagnostic(device.Path(), "nothing was staged, so nothing is recorded; the disc is left as it was");
        return IMAPI_E_INVALIDIMAGE;
    }
    session.sinks.PreparingBurn(EstimatedPreparingSeconds(session.staged.EstimatedBlocks()));
    bool openedHere = !recorder->IsOpen();
    HRESULT hr = openedHere ? device.Open() : S_OK;
    BurnProgress progress(session.sinks, device.ClosingSeconds());
    if (SUCCEEDED(hr)) {
        const bool verify = !simulate && session.verifyAfterRecording;
        // A recorder that can hold its write back puts the new disc in place only once it verified.
        const bool held = verify && device.HoldNextWrite();
        // Kept only for a verification: what streamed to the recorder, block by block.
        std::unique_ptr<TrackDigests> digests(verify ? new TrackDigests : nullptr);
        recorder->SetBurning(true);
        hr = WriteImage(session, device, simulate, progress, digests.get());
        recorder->SetBurning(false);
        if (SUCCEEDED(hr)) progress.SendClosing();
        // Read back before the staged tree goes and before any eject.
        if (SUCCEEDED(hr) && verify) hr = VerifyWritten(session, device, held, *digests);
        if (SUCCEEDED(hr) && held) hr = device.CommitWritten();
        if (held) device.DiscardWritten();
        if (SUCCEEDED(hr) && !simulate) session.staged.Clear();
        if (SUCCEEDED(hr) && eject && FAILED(device.Eject()))
            ReportDiagnostic(device.Path(), "the disc was written but could not be ejected");
        if (openedHere) device.Close();
    }
    session.sinks.BurnComplete(hr);
    return hr;
}
