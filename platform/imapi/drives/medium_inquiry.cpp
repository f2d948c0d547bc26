#include "platform/imapi/drives/medium_inquiry.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/imapi/drives/profiles.h"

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

// The size an unformatted disc gets from the format libburn chooses by default: DVD+RW's only one
// (26h), BD-RE's first with spare areas (30h, else 00h).
int64_t DefaultFormatBytes(burn::burn_drive* drive, int count) {
    int64_t fallback = 0;
    for (int index = 0; index < count; ++index) {
        int type = 0;
        off_t size = 0;
        unsigned param = 0;
        if (burn::burn_disc_get_format_descr(drive, index, &type, &size, &param) != 1) continue;
        if (type == 0x26 || type == 0x30) return size;
        if (type == 0x00 && fallback == 0) fallback = size;
    }
    return fallback;
}

void ReadFormat(burn::burn_drive* drive, MediumFacts* facts) {
    int status = 0;
    int count = 0;
    off_t size = 0;
    unsigned blockBytes = 0;
    if (burn::burn_disc_get_formats(drive, &status, &size, &blockBytes, &count) != 1) return;
    if (status == BURN_FORMAT_IS_UNFORMATTED) {
        facts->format = FormatState::kUnformatted;
        facts->availableBytes = DefaultFormatBytes(drive, count);
    } else if (status == BURN_FORMAT_IS_FORMATTED) {
        facts->format = FormatState::kFormatted;
    }
}

// Whether block 16 holds an ISO 9660 volume descriptor: what an overwritable disc holds when
// something was burned on it and not erased since.
bool HoldsVolume(burn::burn_drive* drive) {
    constexpr off_t kDescriptorAt = 16 * 2048;
    constexpr int kQuietReadErrors = 2;  // an unwritten or unreadable block says "no volume"
    char block[2048] = {};
    off_t got = 0;
    if (burn::burn_read_data(drive, kDescriptorAt, block, sizeof block, &got, kQuietReadErrors) != 1) return false;
    return got == sizeof block && std::memcmp(block + 1, "CD001", 5) == 0;
}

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
    if (FormattedBeforeUse(facts.profile)) ReadFormat(drive, &facts);
    if (AlwaysReportedBlank(facts.profile) && facts.status == burn::BURN_DISC_BLANK &&
        facts.format != FormatState::kUnformatted)
        facts.holdsVolume = HoldsVolume(drive);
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
