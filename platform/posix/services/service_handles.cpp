// Handle values are never reused, so a handle used after CloseServiceHandle is refused instead of
// reaching whatever was opened later.
#include "services/service_handles.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<SC_HANDLE, ServiceHandleInfo> open;
    uintptr_t lastValue = 0x5C000000;
};

HandleTable& TheTable() {
    static HandleTable table;
    return table;
}

}  // namespace

SC_HANDLE CreateServiceHandle(ServiceHandleInfo info) {
    HandleTable& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.lastValue += 4;
    SC_HANDLE handle = reinterpret_cast<SC_HANDLE>(table.lastValue);
    table.open[handle] = std::move(info);
    return handle;
}

bool LookUpServiceHandle(SC_HANDLE handle, ServiceHandleInfo* info) {
    HandleTable& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.open.find(handle);
    if (found == table.open.end()) return false;
    *info = found->second;
    return true;
}

bool DestroyServiceHandle(SC_HANDLE handle) {
    std::shared_ptr<ServiceBehaviour> released;  // let go of the service outside the lock
    HandleTable& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.open.find(handle);
    if (found == table.open.end()) return false;
    released = std::move(found->second.service);
    table.open.erase(found);
    return true;
}
