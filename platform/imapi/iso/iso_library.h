// The one set-up of libisofs for the process, and the collection of its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"

// Initialises libisofs once: UTF-8 names whatever the locale says, messages queued for us rather
// than printed, and an unreadable or changed source aborting a write instead of becoming zeros.
void EnsureIsoLibrary();

struct IsoMessage {
    int code = 0;
    std::string severity;
    std::string text;
};

// Takes every queued libisofs message (warnings and worse).
std::vector<IsoMessage> TakeIsoMessages();

// Whether a message is the one libisofs sends for an error code (ISO_FILE_CANT_WRITE and the like).
bool IsIsoMessageFor(const IsoMessage& message, unsigned int isoError);

// Reports a libisofs message as a diagnostic.
void ReportIsoMessage(const IsoMessage& message);

// Reports every queued libisofs message as a diagnostic; returns how many there were.
int ReportIsoMessages();

// Reports every queued libisofs message but its word that a write it was told to stop was
// cancelled: whoever stopped it has said why, or had no failure to tell.
void ReportIsoMessagesAfterCancel();

// libisofs's own words for one of its error codes.
std::string IsoErrorText(int error);

// libisofs keeps every open directory iterator of the process in one list of its own, without a
// lock, so that taking a node out of its folder can mend the iterators over it; two threads
// iterating folders or taking nodes out at once, even of two different images, corrupt that list.
// The calls below are the only ways this program iterates a folder or takes a node out of one, and
// all of them hold one lock of the process for as long as libisofs may touch that list.

// Calls `visit` for each child of `folder`, in libisofs's order (none when libisofs cannot list
// it). Visits may iterate other folders and take nodes out of them.
void ForEachIsoChild(IsoDir* folder, const std::function<void(IsoNode*)>& visit);

// iso_node_take and iso_node_remove (which also frees the node).
int TakeIsoNode(IsoNode* node);
int RemoveIsoNode(IsoNode* node);

// iso_image_set_boot_image and iso_image_remove_boot_image, which take an earlier boot catalog's
// node out of the tree themselves.
int SetIsoBootImage(IsoImage* image, const char* imagePath, enum eltorito_boot_media_type type,
                    const char* catalogPath, ElToritoBootImage** boot);
void RemoveIsoBootImage(IsoImage* image);
