#include "platform/imapi/engine.h"

#include <memory>

#include <imapi.h>

#include "platform/imapi/class_factory.h"
#include "platform/imapi/imapi_service.h"
#include "platform/imapi/iso_library.h"
#include "platform/service_table.h"

void RegisterDiscMasteringEngine() {
    EnsureIsoLibrary();
    CDiscMasterFactory* factory = CDiscMasterFactory::Create();
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_MSDiscMasterObj, factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    // The registry holds its own reference for as long as the class stays registered.
    factory->Release();
    RegisterService("IMAPISERVICE", std::make_shared<ImapiService>());
}
