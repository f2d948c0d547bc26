/*
 * Brings libisofs up for the process, empties its message queue into diagnostics, and puts the
 * calls that walk or change a folder's children behind one lock. EnsureIsoLibrary comes before any
 * other libisofs call. Messages wait in libisofs until TakeIsoMessages fetches them, and fetching
 * removes them, so whichever caller drains the queue first is the one that sees them.
 */
#include "platform/imapi/iso/iso_library.h"

#include "platform/imapi/iso/libisofs_api.h"

#include <mutex>

#include "platform/diagnostics.h"

namespace {

// Writable arrays, because libisofs declares these parameters as char* rather than const char*.
char kQueueSeverity[] = "WARNING";
char kPrintSeverity[] = "NEVER";
char kPrintId[] = "";
// MISHAP ranks just below FAILURE, at which libisofs aborts anyway, so this lowers the threshold
// by one step.
char kAbortSeverity[] = "MISHAP";
char kCharset[] = "UTF-8";
char kAllMessages[] = "WARNING";

}  // namespace

void EnsureIsoLibrary() {
    static std::once_flag once;
    // A thread that arrives during the set-up waits here until it has finished.
    std::call_once(once, [] {
        iso_init();
        iso_set_local_charset(kCharset, 0);
        iso_set_msgs_severities(kQueueSeverity, kPrintSeverity, kPrintId);
        iso_set_abort_severity(kAbortSeverity);
    });
}

std::vector<IsoMessage> TakeIsoMessages() {
    std::vector<IsoMessage> messages;
    char text[ISO_MSGS_MESSAGE_LEN];
    // libisofs asks for at least 80 bytes here.
    char severity[80];
    int code = 0;
    int imageId = 0;
    while (iso_obtain_msgs(kAllMessages, &code, &imageId, text, severity) == 1) {
        IsoMessage message;
        message.code = code;
        message.severity = severity;
        message.text = text;
        messages.push_back(message);
    }
    return messages;
}

// Queued messages carry the error code's low 16 bits under libisofs's message numbering.
bool IsIsoMessageFor(const IsoMessage& message, unsigned int isoError) {
    // ISO_CANCELED, 0xE830FFFF, carries severity and priority in its upper half; its message has
    // the code 0x0003FFFF, so only the FFFF can be compared.
    return (static_cast<unsigned int>(message.code) & 0xFFFFu) == (isoError & 0xFFFFu);
}

void ReportIsoMessage(const IsoMessage& message) { ReportDiagnostic("image " + message.severity, message.text); }

int ReportIsoMessages() {
    std::vector<IsoMessage> messages = TakeIsoMessages();
    for (const IsoMessage& message : messages) ReportIsoMessage(message);
    return static_cast<int>(messages.size());
}

void ReportIsoMessagesAfterCancel() {
    for (const IsoMessage& message : TakeIsoMessages()) {
        if (IsIsoMessageFor(message, ISO_IMAGE_WRITE_CANCELED) || IsIsoMessageFor(message, ISO_CANCELED)) continue;
        ReportIsoMessage(message);
    }
}

std::string IsoErrorText(int error) {
    const char* text = iso_error_to_msg(error);
    return text ? text : "unknown libisofs error";
}

namespace {

// Recursive: iterations nest, and a visit may take a node out.
std::unique_lock<std::recursive_mutex> HoldIsoDirIterators() {
    static std::recursive_mutex iterators;
    return std::unique_lock<std::recursive_mutex>(iterators);
}

}  // namespace

void ForEachIsoChild(IsoDir* folder, const std::function<void(IsoNode*)>& visit) {
    // Held across every visit, so a visit must not wait for another thread that needs this lock.
    auto iterating = HoldIsoDirIterators();
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(folder, &iterator) < 0) return;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1) visit(node);
    // Freeing takes the iterator off libisofs's shared list, so it has to happen before the lock
    // is released.
    iso_dir_iter_free(iterator);
}

int TakeIsoNode(IsoNode* node) {
    auto iterating = HoldIsoDirIterators();
    // The node stays alive and the caller now owns the reference its folder held.
    return iso_node_take(node);
}

int RemoveIsoNode(IsoNode* node) {
    auto iterating = HoldIsoDirIterators();
    return iso_node_remove(node);
}

int SetIsoBootImage(IsoImage* image, const char* imagePath, enum eltorito_boot_media_type type,
                    const char* catalogPath, ElToritoBootImage** boot) {
    auto iterating = HoldIsoDirIterators();
    return iso_image_set_boot_image(image, imagePath, type, catalogPath, boot);
}

void RemoveIsoBootImage(IsoImage* image) {
    auto iterating = HoldIsoDirIterators();
    iso_image_remove_boot_image(image);
}
