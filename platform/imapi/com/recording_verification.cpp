/*
 * Runs the comparison of a recorded disc and passes its course on to the session's sinks.
 * VerifyDisc does the comparing and calls back through two lambdas: one reports progress and
 * returns the cancel request, the other only asks for it. The final HRESULT goes both to the sinks
 * and to the caller.
 */
#include "platform/imapi/com/recording_verification.h"

#include "platform/disc_verification.h"
#include "platform/imapi/com/percent_throttle.h"
#include "platform/imapi/verification/verify_disc.h"

namespace {

// Turns the comparison's progress into the sinks' notifications, one per percent, and asks them
// whether to stop.
class VerifySinkProgress {
public:
    explicit VerifySinkProgress(ProgressSinks& sinks) : sinks_(sinks) {}

    bool Report(int64_t done, int64_t total) {
        if (throttle_.NewPercent(done, total))
            sinks_.VerifyProgress(static_cast<LONG>(done), static_cast<LONG>(total));
        // Asked on every call, not only on a new percent, so a stop request need not wait for the
        // next notification.
        return sinks_.CancelRequested();
    }

private:
    ProgressSinks& sinks_;
    PercentThrottle throttle_;
};

}  // namespace

HRESULT VerifyRecording(MasteringSession& session, RecorderDevice& device, const TrackDigests* digests) {
    session.sinks.VerifyStarting();
    VerifySinkProgress progress(session.sinks);
    VerificationResult result;
    HRESULT hr = VerifyDisc(session.staged, session.joliet.layout(), device, digests,
                            [&progress](int64_t done, int64_t total) { return progress.Report(done, total); },
                            [&session] { return session.sinks.CancelRequested(); }, &result);
    DISC_VERIFICATION_SUMMARY summary = {};
    summary.files = result.files;
    summary.folders = result.folders;
    summary.bytes = result.bytes;
    summary.bootImage = result.bootImage ? 1 : 0;
    summary.differences = result.differences;
    // Reached on failure and abort too, so a returned error still closes what VerifyStarting
    // opened.
    session.sinks.VerifyComplete(hr, summary);
    return hr;
}
