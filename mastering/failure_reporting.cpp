// The one way a failing checked call ends Quarrend: one readable line, then the run time's normal
// exit with the HRESULT as the status. The table's texts are printed exactly as written, trailing
// blanks included and without a line end, since scripts may match them.
#include "mastering/failure_reporting.h"

#include <imapi.h>

#include "platform/disc_verification.h"

#include "platform/console.h"
#include "platform/runtime_exit.h"

// Rows are matched by code alone, so their order matters only if a code appeared twice, when the
// first row would win. The bound 34 is repeated in the header's declaration and must change in
// both places with the number of rows. One row too many does not compile, but a bound left too
// high does: the spare rows are filled with code 0 and a null message, and a lookup of S_OK would
// then match one and pass null to the print call.
const HResultMessage HResultMessageTable[34] = {
    {IMAPI_E_NOTOPENED, "A call to IDiscMaster::Open has not been made."},
    {IMAPI_E_NOTINITIALIZED, "A recorder object has not been initialized. "},
    {IMAPI_E_USERABORT, "The user canceled the operation. "},
    {IMAPI_E_GENERIC, "A generic error occurred. "},
    {IMAPI_E_MEDIUM_NOTPRESENT, "There is no disc in the device. "},
    {IMAPI_E_MEDIUM_INVALIDTYPE, "The media is not a type that can be used. "},
    {IMAPI_E_DEVICE_NOPROPERTIES, "The recorder does not support any properties. "},
    {IMAPI_E_DEVICE_NOTACCESSIBLE, "The device cannot be used or is already in use. "},
    {IMAPI_E_DEVICE_NOTPRESENT, "The device is not present or has been removed. "},
    {IMAPI_E_DEVICE_INVALIDTYPE, "The recorder does not support an operation. "},
    {IMAPI_E_INITIALIZE_WRITE, "The drive interface could not be initialized for writing. "},
    {IMAPI_E_INITIALIZE_ENDWRITE, "The drive interface could not be initialized for closing. "},
    {IMAPI_E_FILESYSTEM,
     "An error occurred while enabling/disabling file system access or during auto-insertion detection. "},
    {IMAPI_E_FILEACCESS, "An error occurred while writing the image file. "},
    {IMAPI_E_DISCINFO, "An error occurred while trying to read disc data from the device. "},
    {IMAPI_E_TRACKNOTOPEN, "An audio track is not open for writing. "},
    {IMAPI_E_TRACKOPEN, "An open audio track is already being staged."},
    {IMAPI_E_DISCFULL, "The disc cannot hold any more data. "},
    {IMAPI_E_BADJOLIETNAME, "The application tried to add a badly named element to a disc. "},
    {IMAPI_E_INVALIDIMAGE,
     "The staged image is not suitable for a burn. It has been corrupted or cleared and has no usable content. "},
    {IMAPI_E_NOACTIVEFORMAT,
     "An active format master has not been selected using IDiscMaster::SetActiveDiscMasterFormat. "},
    {IMAPI_E_NOACTIVERECORDER,
     "An active disc recorder has not been selected using IDiscMaster::SetActiveDiscRecorder. "},
    {IMAPI_E_WRONGFORMAT,
     "A call to IJolietDiscMaster has been made when IRedbookDiscMaster is the active format, or vice versa. "
     "To use a different format, change the format and clear the image file contents. "},
    {IMAPI_E_ALREADYOPEN,
     "A call to IDiscMaster::Open has already been made against this object by your application. "},
    {IMAPI_E_WRONGDISC, "The IMAPI multi-session disc has been removed from the active recorder. "},
    {IMAPI_E_FILEEXISTS, "The file to add is already in the image file and the overwrite flag was not set. "},
    {IMAPI_E_STASHINUSE,
     "Another application is already using the IMAPI stash file required to stage a disc image. "
     "Try again later. "},
    {IMAPI_E_DEVICE_STILL_IN_USE,
     "Another application is already using this device, so IMAPI cannot access the device. "},
    {IMAPI_E_LOSS_OF_STREAMING, "Content streaming was lost; a buffer under-run may have occurred. "},
    {IMAPI_E_COMPRESSEDSTASH, "The stash is located on a compressed volume and cannot be read. "},
    {IMAPI_E_ENCRYPTEDSTASH, "The stash is located on an encrypted volume and cannot be read. "},
    {IMAPI_E_NOTENOUGHDISKFORSTASH,
     "There is not enough free space to create the stash file on the specified volume. "},
    {IMAPI_E_REMOVABLESTASH, "The selected stash location is on a removable media. "},
    {DISC_E_VERIFYFAILED, "The disc was written, but reading it back found it different from the staged files. "},
};

// Walks the table from the top and stops at the first equal code. The result tells the caller only
// which kind of line was printed, since both paths print one. Success codes are not filtered out
// here; that is left to ExitOnFailure.
bool PrintImapiError(HRESULT hr) {
    for (const HResultMessage& row : HResultMessageTable) {
        if (row.code != hr) continue;
        // The text goes through "%s" and not as the format itself, so a percent sign in a message
        // would be printed as it stands.
        ConsolePrintf("%s", row.message);
        return true;
    }
    // HRESULT is a signed type while %x takes an unsigned int, hence the cast. E_POINTER, for one,
    // has no row and ends up here as "Error occured: 80004003".
    ConsolePrintf("Error occured: %08x", static_cast<unsigned int>(hr));
    return false;
}

// Returns to the caller only when hr is not a failure, so code after a call to it may rely on the
// checked step having succeeded.
void ExitOnFailure(HRESULT hr) {
    // SUCCEEDED tests the sign, not equality with S_OK: S_FALSE (1) also lets the run go on.
    if (SUCCEEDED(hr)) return;
    // The message has to come before the exit, which does not come back here. The result is
    // ignored because an unknown code has been reported too, as a number.
    PrintImapiError(hr);
    // Nothing is released or closed first: the process ending gives everything back.
    RuntimeExit(hr);
}
