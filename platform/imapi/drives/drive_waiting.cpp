/*
 * Starts libburn operations and waits for them to end, polling with a fixed pause. StartOperation
 * retries only busy refusals; WaitUntilIdle then follows the drive's status. Both report messages
 * under the drive's path and also collect them for the caller to judge the outcome.
 */
#include "platform/imapi/drives/drive_waiting.h"

#include <chrono>
#include <thread>

#include "platform/imapi/drives/drive_failures.h"

namespace {

// With 49 pauses of 100 ms between the attempts, giving up takes about five seconds.
constexpr int kStartAttempts = 50;

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kDrivePollMilliseconds)); }

}  // namespace

bool StartOperation(DriveSlot& slot, const std::function<void()>& start, std::vector<LibburnMessage>* messages) {
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (attempt > 0) Pause();
        start();
        std::vector<LibburnMessage> fresh = TakeLibburnMessages();
        bool refused = RefusedWhileBusy(fresh);
        // The refusals are ours to handle, not the user's to read.
        std::vector<LibburnMessage> others;
        for (LibburnMessage& message : fresh)
            if (!RefusedWhileBusy({message})) others.push_back(std::move(message));
        ReportLibburnMessages(slot.Identity().path, others);
        messages->insert(messages->end(), others.begin(), others.end());
        // True means only that no busy refusal was seen; other errors are left in messages for the
        // caller.
        if (!refused) return true;
    }
    return false;
}

std::vector<LibburnMessage> WaitUntilIdle(DriveSlot& slot,
                                          const std::function<void(burn::burn_drive_status,
                                                                   const burn::burn_progress&)>& onPoll) {
    std::vector<LibburnMessage> messages;
    for (;;) {
        burn::burn_progress progress{};
        burn::burn_drive_status status = burn::burn_drive_get_status(slot.Drive(), &progress);
        std::vector<LibburnMessage> fresh = slot.ReportMessages();
        messages.insert(messages.end(), fresh.begin(), fresh.end());
        if (status == burn::BURN_DRIVE_IDLE) break;
        // Not called for the idle status, so an operation that has already ended gives no progress
        // report.
        if (onPoll) onPoll(status, progress);
        Pause();
    }
    // Picks up messages queued after the loop's last take.
    std::vector<LibburnMessage> last = slot.ReportMessages();
    messages.insert(messages.end(), last.begin(), last.end());
    return messages;
}
