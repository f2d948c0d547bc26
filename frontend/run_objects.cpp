/*
 * Builds the COM objects a run works with and gives them back at its end. The disc master must be
 * open before a format is activated or recorders are listed, and each step ends the run on
 * failure, so a caller only receives a complete set. The recorder stays null here and is filled in
 * by QuarrendMain.
 */
#include "frontend/run_objects.h"

#include "mastering/failure_reporting.h"

namespace {

// In-process server, in-process handler or local server: whichever the system offers.
constexpr DWORD kDiscMasterContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Clearing the pointer makes a second release of the same set harmless.
template <typename Interface>
void ReleaseAndClear(Interface** object) {
    if (*object) (*object)->Release();
    *object = nullptr;
}

}  // namespace

RunObjects OpenDiscMaster() {
    RunObjects objects;
    ExitOnFailure(CoCreateInstance(CLSID_MSDiscMasterObj, nullptr, kDiscMasterContext, IID_IDiscMaster,
                                   reinterpret_cast<void**>(&objects.discMaster)));
    ExitOnFailure(objects.discMaster->Open());
    ExitOnFailure(objects.discMaster->SetActiveDiscMasterFormat(IID_IJolietDiscMaster,
                                                                reinterpret_cast<void**>(&objects.joliet)));
    ExitOnFailure(objects.discMaster->EnumDiscRecorders(&objects.recorders));
    return objects;
}

void ReleaseRunObjects(RunObjects* objects) {
    ReleaseAndClear(&objects->recorders);
    ReleaseAndClear(&objects->recorder);
    ReleaseAndClear(&objects->joliet);
    ReleaseAndClear(&objects->discMaster);
}
