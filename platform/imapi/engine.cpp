/*
 * Prepares the ISO library, then offers the disc master's class factory to COM and adds the
 * service to the service table.
 */
#include "platform/imapi/engine.h"

#include <memory>

#include <imapi.h>

#include "platform/imapi/com/class_factory.h"
#include "platform/imapi/imapi_service.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/service_table.h"

void RegisterDiscMasteringEngine() {
    EnsureIsoLibrary();
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets this one registration serve repeated activations.
    CoRegisterClassObject(CLSID_MSDiscMasterObj, CDiscMasterFactory::Instance(),
                          CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    RegisterService("IMAPISERVICE", std::make_shared<ImapiService>());
}
