/*
 * Drains libburn's queue into a vector that callers can print, rank by severity or search for a
 * system error. Taking messages starts the library on demand. Each message leaves the queue when
 * taken, so a caller that both judges and reports must keep the vector.
 */
#include "platform/imapi/drives/libburn_messages.h"

#include <mutex>

#include "platform/diagnostics.h"
#include "platform/imapi/drives/libburn_api.h"

namespace {

// Lowest to gravest, as libburn ranks them.
const char* const kSeverities[] = {"DEBUG", "UPDATE", "NOTE",    "HINT",  "WARNING",
                                   "SORRY", "FAILURE", "FATAL", "ABORT"};

// The rank is the index in kSeverities: "WARNING" gives 4, "SORRY" 5; an unlisted name gives -1,
// below "DEBUG".
int RankOf(const std::string& severity) {
    int rank = 0;
    for (const char* name : kSeverities) {
        if (severity == name) return rank;
        ++rank;
    }
    return -1;
}

bool started = false;

void StartOnce() {
    // A failed start is final: call_once does not run this again, so `started` stays false for the
    // process.
    if (burn::burn_initialize() == 0) return;
    // Queue warnings and worse, print nothing: what the user must know goes through our channel.
    char queue[] = "WARNING";
    char print[] = "NEVER";
    char prefix[] = "";
    burn::burn_msgs_set_severities(queue, print, prefix);
    started = true;
}

}  // namespace

bool StartLibburn() {
    static std::once_flag once;
    std::call_once(once, StartOnce);
    return started;
}

std::vector<LibburnMessage> TakeLibburnMessages() {
    std::vector<LibburnMessage> messages;
    if (!StartLibburn()) return messages;
    char minimum[] = "ALL";
    for (;;) {
        int code = 0;
        int osErrno = 0;
        std::string text(BURN_MSGS_MESSAGE_LEN, '\0');
        char severity[80] = "";
        // An empty queue and a failed call both end the loop.
        if (burn::burn_msgs_obtain(minimum, &code, &text[0], &osErrno, severity) != 1) break;
        // Cuts the fixed-size buffer at its first NUL, dropping the padding.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        messages.push_back({code, severity, text, osErrno});
    }
    return messages;
}

void ReportLibburnMessages(const std::string& what, const std::vector<LibburnMessage>& messages) {
    for (const LibburnMessage& message : messages) {
        std::string reason = message.text;
        if (message.osErrno != 0) reason += ": " + ErrnoText(message.osErrno);
        ReportDiagnostic(what, reason);
    }
}

bool IsAtLeast(const LibburnMessage& message, const std::string& severity) {
    // "FAILURE" (6) passes a "SORRY" (5) threshold, "WARNING" (4) does not.
    return RankOf(message.severity) >= RankOf(severity);
}

int FirstSystemError(const std::vector<LibburnMessage>& messages) {
    for (const LibburnMessage& message : messages)
        if (message.osErrno != 0) return message.osErrno;
    return 0;
}
