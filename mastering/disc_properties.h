// Write speed, volume label and boot image, set through the recorder's and the Joliet format's bags.
#pragma once

#include <imapi.h>

#include "mastering/boot_image.h"

HRESULT SetRecorderProperty(IDiscRecorder* recorder, LPCWSTR name, PROPVARIANT value);
HRESULT SetJolietProperty(IJolietDiscMaster* joliet, LPCWSTR name, PROPVARIANT value);
// Copies the image file into the stream (with three times its length of zeros after it when
// padToFourTimes). A file that cannot be a boot image is refused with E_FAIL and its reason on
// standard error, naming the path: missing, unreadable, not a file, empty, not the size of the
// floppy its boot sector describes (when `floppy` is given), or larger than the stream takes.
HRESULT LoadBootImage(const char* path, IStream* stream, bool padToFourTimes, const FloppyKind* floppy = nullptr);
// The boot image step (when asked for), the write speed and the volume label, in that order.
void SetDiscProperties(IDiscRecorder* recorder, IJolietDiscMaster* joliet, BSTR volumeLabel);
