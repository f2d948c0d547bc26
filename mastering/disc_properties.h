// Write speed, volume label and boot image, set through the recorder's and the Joliet format's bags.
#pragma once

#include <imapi.h>

HRESULT SetRecorderProperty(IDiscRecorder* recorder, LPCWSTR name, PROPVARIANT value);
HRESULT SetJolietProperty(IJolietDiscMaster* joliet, LPCWSTR name, PROPVARIANT value);
// The boot image step (when asked for), the write speed and the volume label, in that order.
void SetDiscProperties(IDiscRecorder* recorder, IJolietDiscMaster* joliet, BSTR volumeLabel);
