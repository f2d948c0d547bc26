// Formatting DVD+RW and BD-RE: before the first write on an unformatted disc, and as the full erase.
#include <string>
#include <vector>

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/drives/drive_failures.h"
#include "platform/imapi/drives/drive_waiting.h"
#include "platform/imapi/drives/libburn_drive.h"

namespace {

// burn_disc_format's flags: bits 1-2 set ask for the default size (BD-RE with its default spare
// areas; DVD+RW is always formatted in full); bit 4 formats a disc that is formatted already.
constexpr int kDefaultSize = 3 << 1;
constexpr int kFormatAgain = 1 << 4;
// libburn counts a format's progress in 1/65536.
constexpr int kProgressUnits = 0x10000;
constexpr int kReportStep = 10;  // percent between two progress reports

}  // namespace

HRESULT LibburnDrive::FormatDisc(bool again, bool announce) {
    std::vector<LibburnMessage> messages;
    auto start = [&] { burn::burn_disc_format(slot_->Drive(), 0, kDefaultSize | (again ? kFormatAgain : 0)); };
    if (announce) ReportDiagnostic(Path(), "the disc is unformatted; formatting it first");
    if (!StartOperation(*slot_, start, &messages)) return IMAPI_E_DEVICE_STILL_IN_USE;
    int reported = 0;
    std::vector<LibburnMessage> more =
        WaitUntilIdle(*slot_, [&](burn::burn_drive_status status, const burn::burn_progress& progress) {
            if (!announce || status != burn::BURN_DRIVE_FORMATTING) return;
            int percent = static_cast<int>(int64_t{progress.sector} * 100 / kProgressUnits);
            if (percent < reported + kReportStep || percent >= 100) return;
            reported = percent - percent % kReportStep;
            ReportDiagnostic(Path(), "formatting: " + std::to_string(reported) + "%");
        });
    messages.insert(messages.end(), more.begin(), more.end());
    HRESULT result = EraseOutcome(burn::burn_drive_wrote_well(slot_->Drive()) != 0, messages);
    // libburn does not look at the medium again after a format.
    burn::burn_drive_re_assess(slot_->Drive(), 0);
    slot_->ReportMessages();
    if (announce && SUCCEEDED(result)) ReportDiagnostic(Path(), "formatted");
    return result;
}
