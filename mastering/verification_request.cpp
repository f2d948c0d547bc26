/*
 * Asks the disc master for its verification interface and switches on verification after
 * recording; a failure of either call ends the run.
 */
#include "mastering/verification_request.h"

#include "mastering/failure_reporting.h"
#include "platform/disc_verification.h"

void RequestVerification(IDiscMaster* discMaster) {
    IDiscVerification* verification = nullptr;
    ExitOnFailure(discMaster->QueryInterface(IID_IDiscVerification, reinterpret_cast<void**>(&verification)));
    HRESULT result = verification->SetVerifyAfterRecording(TRUE);
    // The result is checked only after the release, because ExitOnFailure may not return.
    verification->Release();
    ExitOnFailure(result);
}
