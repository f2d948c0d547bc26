// Waiting for libburn's background work on a drive (erase, write) to end.
#pragma once

#include <functional>
#include <vector>

#include "platform/imapi/drives/drive_slot.h"

// Poll period: short enough that a cancel request is acted on well within a second.
constexpr int kDrivePollMilliseconds = 100;

// Starts a background operation (burn_disc_write, burn_disc_erase), trying again for a while when
// libburn refuses because its previous operation on the drive is still winding down. False when it
// never got started; the messages of the attempts are gathered into `messages`.
bool StartOperation(DriveSlot& slot, const std::function<void()>& start, std::vector<LibburnMessage>* messages);

// Polls the drive until it is idle again, calling `onPoll` with each progress report, and gathers
// (and reports) libburn's messages on the way.
std::vector<LibburnMessage> WaitUntilIdle(DriveSlot& slot,
                                          const std::function<void(burn::burn_drive_status,
                                                                   const burn::burn_progress&)>& onPoll);
