// The optical drives libburn finds, as recorder devices.
//
// libburn hands out one array of drives per scan and refuses a new scan while the old array lives,
// so one table of drives is shared by every device made from it: a later scan while devices are
// still in use makes new devices over the same drives, and only when the last device is gone is the
// array freed and the next scan a fresh look (drives plugged in since then appear).
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/imapi/drives/drive_identity.h"
#include "platform/imapi/drives/drive_slot.h"
#include "platform/imapi/drives/libburn_api.h"
#include "platform/imapi/drives/libburn_drive.h"
#include "platform/imapi/drives/libburn_messages.h"
#include "platform/imapi/recorder_device.h"

namespace {

class DriveTable {
public:
    DriveTable() = default;
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;
    ~DriveTable() {
        slots_.clear();
        if (infos_ != nullptr) burn::burn_drive_info_free(infos_);
    }

    void Scan();
    const std::vector<std::unique_ptr<DriveSlot>>& Slots() const { return slots_; }

private:
    void AddRecorder(burn::burn_drive_info& info);

    burn::burn_drive_info* infos_ = nullptr;
    std::vector<std::unique_ptr<DriveSlot>> slots_;
};

WriteAbilities AbilitiesOf(burn::burn_drive_info& info) {
    WriteAbilities abilities;
    abilities.cdr = info.write_cdr;
    abilities.cdrw = info.write_cdrw;
    abilities.dvdr = info.write_dvdr;
    abilities.dvdram = info.write_dvdram;
    int count = 0;
    int profiles[64] = {};
    char current[64] = {};
    burn::burn_drive_get_all_profiles(info.drive, &count, profiles, current);
    abilities.profiles.assign(profiles, profiles + std::clamp(count, 0, 64));
    return abilities;
}

void DriveTable::AddRecorder(burn::burn_drive_info& info) {
    char address[BURN_DRIVE_ADR_LEN] = "";
    if (burn::burn_drive_d_get_adr(info.drive, address) <= 0) return;
    // A drive that only reads is no recorder, as the platform's enumeration lists recorders only;
    // libburn is told to forget it, which also drops any hold it may keep on the device.
    if (!IsRecorder(AbilitiesOf(info))) {
        burn::burn_drive_info_forget(&info, 0);
        return;
    }
    DriveIdentity identity;
    identity.path = address;
    identity.vendor = TrimInquiryField(info.vendor, sizeof info.vendor);
    identity.product = TrimInquiryField(info.product, sizeof info.product);
    identity.revision = TrimInquiryField(info.revision, sizeof info.revision);
    identity.writesCdrw = info.write_cdrw;
    slots_.push_back(std::make_unique<DriveSlot>(info.drive, identity));
}

void DriveTable::Scan() {
    unsigned int count = 0;
    int done = 0;
    while ((done = burn::burn_drive_scan(&infos_, &count)) == 0) {
    }
    ReportLibburnMessages("optical drive scan", TakeLibburnMessages());
    if (done < 0 || infos_ == nullptr) return;
    for (unsigned int i = 0; i < count; ++i) AddRecorder(infos_[i]);
    std::sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) {
        return DevicePathBefore(a->Identity().path, b->Identity().path);
    });
}

std::shared_ptr<DriveTable> SharedDriveTable() {
    static std::mutex mutex;
    static std::weak_ptr<DriveTable> current;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<DriveTable> table = current.lock();
    if (table) return table;
    table = std::make_shared<DriveTable>();
    if (StartLibburn()) table->Scan();
    current = table;
    return table;
}

}  // namespace

std::vector<std::unique_ptr<RecorderDevice>> ScanOpticalDrives() {
    std::shared_ptr<DriveTable> table = SharedDriveTable();
    std::vector<std::unique_ptr<RecorderDevice>> devices;
    for (const std::unique_ptr<DriveSlot>& slot : table->Slots()) {
        // The device keeps the whole table alive through its slot.
        devices.push_back(std::make_unique<LibburnDrive>(std::shared_ptr<DriveSlot>(table, slot.get())));
    }
    return devices;
}
