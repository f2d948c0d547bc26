#include "platform/imapi/drives/medium_inquiry.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Right after loading, a drive may not know its medium yet; libburn asks to inquire again.
burn::burn_disc_status SettledStatus(burn::burn_drive* drive) {
    burn::burn_disc_status status = burn::burn_disc_get_status(drive);
    for (int attempt = 0; status == burn::BURN_DISC_UNREADY && attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = burn::burn_disc_get_status(drive);
    }
    return status;
}

bool IsRecordableCd(int profile) { return profile == 0x09 || profile == 0x0a; }

}  // namespace

int ReadProfile(burn::burn_drive* drive) {
    int profile = 0;
    char name[80] = "";
    if (burn::burn_disc_get_profile(drive, &profile, name) != 1) return 0;
    return profile;
}

MediumFacts ReadMediumFacts(burn::burn_drive* drive) {
    MediumFacts facts;
    facts.status = SettledStatus(drive);
    facts.profile = ReadProfile(drive);
    // libburn knows the lead-out of blank media only; a written CD-R or CD-RW tells it in its ATIP.
    if (IsRecordableCd(facts.profile) && facts.status != burn::BURN_DISC_BLANK) burn::burn_disc_read_atip(drive);
    facts.availableBytes = burn::burn_disc_available_space(drive, nullptr);
    int startLba = 0;
    int endLba = 0;
    facts.endLbaValid = burn::burn_drive_get_start_end_lba(drive, &startLba, &endLba, 0) == 1;
    facts.endLba = endLba;
    return facts;
}

// libburn's own figure for the drive and medium; failing that, the fastest speed the drive listed
// for the medium now loaded (a list may also hold figures of other media).
int ReadMaxWriteKbps(burn::burn_drive* drive, int profile) {
    int fastest = burn::burn_drive_get_write_speed(drive);
    if (fastest > 0) return fastest;
    burn::burn_speed_descriptor* list = nullptr;
    if (burn::burn_drive_get_speedlist(drive, &list) != 1) return 0;
    fastest = 0;
    for (burn::burn_speed_descriptor* item = list; item != nullptr; item = item->next)
        if (item->profile_loaded == profile) fastest = std::max(fastest, item->write_speed);
    burn::burn_drive_free_speedlist(&list);
    return fastest;
}
