// The recorder and media report printed for "-info".
#pragma once

#include <imapi.h>

HRESULT PrintRecorderInfo(IDiscRecorder* recorder, IDiscMaster* discMaster, IJolietDiscMaster* joliet);
