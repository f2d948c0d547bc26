// The message table: one English text for every error code the platform declares and reports.
#include "messages/system_messages.h"

namespace {

// One row of the table. LookUp compares the code as a whole, so a row holds the plain Win32 value
// and not its HRESULT form, which SystemMessageText has already unwrapped by then.
struct SystemMessage {
    DWORD code;
    // Points at a string literal, which lives as long as the program, so callers may keep the
    // pointer but must not free or change it. FormatMessageA copies it before handing it out.
    const char* text;
};

// The rows may stand in any sequence, but a code should have one row, since LookUp stops at the
// first match. Each code that Win32ErrorFromErrno returns has a row here; a code added there
// without one makes FormatMessageA fail with ERROR_MR_MID_NOT_FOUND. The closing "\r\n" is part of
// the text and counts in its length: "Access is denied.\r\n" has 19 characters, so a caller's
// buffer needs 20.
constexpr SystemMessage kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.\r\n"},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
    {ERROR_BAD_UNIT, "The system cannot find the device specified.\r\n"},
    {ERROR_NOT_READY, "The device is not ready.\r\n"},
    {ERROR_CRC, "Data error (cyclic redundancy check).\r\n"},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk.\r\n"},
    {ERROR_NOT_DOS_DISK, "The specified disk or diskette cannot be accessed.\r\n"},
    {ERROR_SECTOR_NOT_FOUND, "The drive cannot find the sector requested.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_DIRECTORY, "The directory name is invalid.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_UNRECOGNIZED_VOLUME,
     "The volume does not contain a recognized file system.\r\n"
     "Please make sure that all required file system drivers are loaded and that the volume is not "
     "corrupted.\r\n"},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service.\r\n"},
    {ERROR_SERVICE_REQUEST_TIMEOUT,
     "The service did not respond to the start or control request in a timely fashion.\r\n"},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running.\r\n"},
    {ERROR_SERVICE_DISABLED,
     "The service cannot be started, either because it is disabled or because it has no enabled "
     "devices associated with it.\r\n"},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service.\r\n"},
    {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot accept control messages at this time.\r\n"},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started.\r\n"},
    {ERROR_NO_MEDIA_IN_DRIVE, "No media in drive.\r\n"},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error.\r\n"},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected.\r\n"},
    {ERROR_INVALID_SERVICE_NAME, "The format of the specified service name is invalid.\r\n"},
    {ERROR_UNRECOGNIZED_MEDIA, "The disk media is not recognized. It may not be formatted.\r\n"},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system.\r\n"},
};

// The upper half of an HRESULT that wraps a Win32 error: the failure bit together with facility 7.
// The lower 16 bits are left free for the wrapped code.
constexpr DWORD kWin32Facility = 0x80070000u;

// Walks the table from the top, comparing the full 32 bits. A code without a row gives nullptr and
// leaves the last error alone; FormatMessageA is the one that turns this into an error for its
// caller.
const char* LookUp(DWORD code) {
    for (const SystemMessage& message : kMessages)
        if (message.code == code) return message.text;
    return nullptr;
}

}  // namespace

const char* SystemMessageText(DWORD code) {
    // Both halves of the test matter: 0x80070005 matches the facility and is looked up as 5, the
    // access denied text, while 0x00070005 lacks the failure bit and is looked up unchanged.
    // 0x80070000 wraps code 0 and so gets the success text.
    if ((code & 0xFFFF0000u) == kWin32Facility) return LookUp(code & 0xFFFFu);
    // Plain codes arrive here, and so do HRESULTs of other facilities. The latter keep their upper
    // bits, so they match no row rather than borrowing the text of an unrelated Win32 code.
    return LookUp(code);
}
