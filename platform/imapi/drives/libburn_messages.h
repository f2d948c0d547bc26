// libburn's messages: the library is started once, prints nothing itself and queues what it has to
// say; we take the queue at each step and pass it on through the diagnostic channel.
#pragma once

#include <string>
#include <vector>

struct LibburnMessage {
    int code = 0;          // libburn's number for the message
    std::string severity;  // "WARNING", "SORRY", "FAILURE", ...
    std::string text;
    int osErrno = 0;       // the system error behind the message, 0 when none
};

// Starts libburn once per process (thread-safe); false when it could not be started.
bool StartLibburn();
// Takes every message queued so far.
std::vector<LibburnMessage> TakeLibburnMessages();
// Writes each message as "<program>: <what>: <text>[: <system reason>]".
void ReportLibburnMessages(const std::string& what, const std::vector<LibburnMessage>& messages);
// Whether a message is at least as grave as the named severity ("SORRY": the action was not done).
bool IsAtLeast(const LibburnMessage& message, const std::string& severity);
// The first system error among the messages, 0 when none.
int FirstSystemError(const std::vector<LibburnMessage>& messages);
