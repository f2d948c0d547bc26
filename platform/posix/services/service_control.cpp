// The service control manager calls over the in-process service table. Every failure sets the
// thread's last error and answers FALSE or a null handle, as the platform does.
#include <windows.h>

#include <cstring>
#include <string>

#include "services/service_access.h"
#include "services/service_handles.h"
#include "services/service_registry.h"

namespace {

constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_PARAMCHANGE = 6;
constexpr DWORD SERVICE_CONTROL_NETBINDDISABLE = 10;
constexpr DWORD SERVICE_CONTROL_USER_FIRST = 128;
constexpr DWORD SERVICE_CONTROL_USER_LAST = 255;

SC_HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Answer(DWORD error) { return error == ERROR_SUCCESS ? TRUE : Fail(error); }

bool IsEmpty(LPCSTR text) { return text == nullptr || text[0] == '\0'; }

// The right a control code needs, or 0 when the code may not be sent through ControlService.
DWORD RightForControl(DWORD control) {
    if (control == SERVICE_CONTROL_STOP) return SERVICE_STOP;
    if (control == SERVICE_CONTROL_INTERROGATE) return SERVICE_INTERROGATE;
    if (control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE ||
        (control >= SERVICE_CONTROL_PARAMCHANGE && control <= SERVICE_CONTROL_NETBINDDISABLE))
        return SERVICE_PAUSE_CONTINUE;
    if (control >= SERVICE_CONTROL_USER_FIRST && control <= SERVICE_CONTROL_USER_LAST)
        return SERVICE_USER_DEFINED_CONTROL;
    return 0;
}

// Finds the opened service behind a handle and checks that it was opened with the right; on
// failure sets the last error.
bool OpenedServiceWithRight(SC_HANDLE handle, DWORD right, ServiceHandleInfo* info) {
    if (!LookUpServiceHandle(handle, info) || info->isManager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if ((info->granted & right) != right) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD access) {
    // Only the local machine's manager exists; its one database is the active one.
    if (!IsEmpty(machineName)) return FailHandle(RPC_S_SERVER_UNAVAILABLE);
    if (!IsEmpty(databaseName) && lstrcmpiA(databaseName, "ServicesActive") != 0)
        return FailHandle(ERROR_DATABASE_DOES_NOT_EXIST);
    DWORD refusal = ServiceManagerRefusal();
    if (refusal != ERROR_SUCCESS) return FailHandle(refusal);
    ServiceHandleInfo info;
    info.isManager = true;
    if (!MapRequestedAccess(access, kManagerMapping, &info.granted)) return FailHandle(ERROR_ACCESS_DENIED);
    info.granted |= SC_MANAGER_CONNECT;  // every caller that may open the manager may connect
    return CreateServiceHandle(std::move(info));
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD access) {
    ServiceHandleInfo managerInfo;
    if (!LookUpServiceHandle(manager, &managerInfo) || !managerInfo.isManager)
        return FailHandle(ERROR_INVALID_HANDLE);
    if (IsEmpty(serviceName)) return FailHandle(ERROR_INVALID_NAME);
    ServiceHandleInfo info;
    info.service = LookUpService(serviceName);
    if (!info.service) return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
    if (!MapRequestedAccess(access, kServiceMapping, &info.granted)) return FailHandle(ERROR_ACCESS_DENIED);
    return CreateServiceHandle(std::move(info));
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    DWORD right = RightForControl(control);
    ServiceHandleInfo info;
    if (!OpenedServiceWithRight(service, right, &info)) return FALSE;
    if (right == 0) return Fail(ERROR_INVALID_PARAMETER);
    if (status == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Answer(info.service->Control(control, status));
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    ServiceHandleInfo info;
    if (!OpenedServiceWithRight(service, SERVICE_QUERY_STATUS, &info)) return FALSE;
    if (level != SC_STATUS_PROCESS_INFO) return Fail(ERROR_INVALID_LEVEL);
    if (needed == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (size < sizeof(SERVICE_STATUS_PROCESS)) {
        *needed = sizeof(SERVICE_STATUS_PROCESS);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    SERVICE_STATUS_PROCESS status;
    memset(&status, 0, sizeof status);
    DWORD error = info.service->Query(&status);
    if (error != ERROR_SUCCESS) return Fail(error);
    // The caller's buffer is bytes: it need not be aligned for the record.
    memcpy(buffer, &status, sizeof status);
    return TRUE;
}

BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments) {
    ServiceHandleInfo info;
    if (!OpenedServiceWithRight(service, SERVICE_START, &info)) return FALSE;
    if (argumentCount > 0 && arguments == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Answer(info.service->Start());
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    return DestroyServiceHandle(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}
