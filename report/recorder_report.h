// The recorder and media report printed for "-info"; with namePath, a line names the device or image
// file behind the recorder.
#pragma once

#include <imapi.h>

HRESULT PrintRecorderInfo(IDiscRecorder* recorder, IDiscMaster* discMaster, IJolietDiscMaster* joliet,
                          bool namePath = false);
