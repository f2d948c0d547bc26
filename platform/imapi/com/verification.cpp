/*
 * Checks a disc against the session's staged tree and layout while keeping the sinks informed. A
 * small adapter, alive for the length of the VerifyDisc call, thins out progress and carries the
 * cancel answer back. The counts are then copied into the summary that the sinks receive with the
 * result.
 */
#include "platform/imapi/com/verification.h"

#include "platform/disc_verification.h"
#include "platform/imapi/verification/disc_verification.h"

namespace {

// Turns the comparison's progress into the sinks' notifications, one per percent, and asks them
// whether to stop.
class VerifySinkProgress {
public:
    explicit VerifySinkProgress(ProgressSinks& sinks) : sinks_(sinks) {}

    bool Report(int64_t done, int64_t total) {
        // Rounded down: with a total of 200, done 4 and 5 both give 2 and notify once, and 6 gives
        // 3. A total of zero counts as 100, which avoids the division.
        const LONG percent = total > 0 ? static_cast<LONG>(done * 100 / total) : 100;
        if (percent != lastPercent_) sinks_.VerifyProgress(static_cast<LONG>(done), static_cast<LONG>(total));
        lastPercent_ = percent;
        return sinks_.CancelRequested();
    }

private:
    ProgressSinks& sinks_;
    // Starts outside 0 to 100 so that a first report of 0 percent is still sent.
    LONG lastPercent_ = -1;
};

}  // namespace

HRESULT VerifyRecording(MasteringSession& session, RecorderDevice& device) {
    session.sinks.VerifyStarting();
    VerifySinkProgress progress(session.sinks);
    VerificationResult result;
    HRESULT hr = VerifyDisc(session.staged, session.joliet.layout(), device,
                            [&progress](int64_t done, int64_t total) { return progress.Report(done, total); },
                            [&session] { return session.sinks.CancelRequested(); }, &result);
    DISC_VERIFICATION_SUMMARY summary = {};
    summary.files = result.files;
    summary.folders = result.folders;
    summary.bytes = result.bytes;
    summary.bootImage = result.bootImage ? 1 : 0;
    summary.differences = result.differences;
    session.sinks.VerifyComplete(hr, summary);
    return hr;
}
