// The disc's properties before staging: boot image (when asked for), write speed, volume label.
#include <windows.h>

#include <platform/console.h>

#include "mastering/boot_image.h"
#include "mastering/disc_properties.h"
#include "records/options.h"

namespace {

// A typed "-s:-1" reads as this value too and leaves the speed alone, while "-s:" reads as 0 and
// is set.
constexpr LONG kSpeedNotGiven = -1;

void SetWriteSpeed(IDiscRecorder* recorder) {
    PROPVARIANT speed = {};
    speed.vt = VT_I4;
    speed.lVal = Options.writeSpeed;
    // A refused speed does not stop the run, and is mentioned only in verbose mode.
    if (FAILED(SetRecorderProperty(recorder, WSTR("WriteSpeed"), speed)) && Options.verbose)
        ConsolePrintf("Failed to set recorder speed to %d\n", static_cast<int>(Options.writeSpeed));
}

void SetVolumeLabel(IJolietDiscMaster* joliet, BSTR volumeLabel) {
    PROPVARIANT label = {};
    label.vt = VT_BSTR;
    // Borrowed: WriteDiscJob frees this string after closing the disc master, so the variant must
    // not be cleared here.
    label.bstrVal = volumeLabel;
    if (FAILED(SetJolietProperty(joliet, WSTR("VolumeName"), label)) && Options.verbose)
        ConsolePrintf("Failed to set volume label to %s\n", Options.volumeLabel);
}

}  // namespace

void SetDiscProperties(IDiscRecorder* recorder, IJolietDiscMaster* joliet, BSTR volumeLabel) {
    // The boot step writes its own "Volume" as VolumeName, so the label has to be set after it.
    if (Options.bootImageGiven) SetBootImageProperties(joliet, Options.bootImagePath.c_str());
    if (Options.writeSpeed != kSpeedNotGiven) SetWriteSpeed(recorder);
    SetVolumeLabel(joliet, volumeLabel);
}
