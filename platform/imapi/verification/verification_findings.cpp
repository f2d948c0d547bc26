/*
 * Reports and counts differences, gathers the files to compare without repeating a file at the
 * same first block, and tracks progress until the user cancels.
 */
#include "platform/imapi/verification/verification_findings.h"

#include <algorithm>

#include "platform/diagnostics.h"

void Differences::Name(const std::string& path, const std::string& what) {
    ReportDiagnostic(path, what);
    ++count_;
}

int64_t ContentCheck::Blocks() const {
    int64_t blocks = 0;
    for (const iso_file_section& section : sections) blocks += (static_cast<int64_t>(section.size) + 2047) / 2048;
    return blocks;
}

void ContentPlan::Add(ContentCheck check) {
    if (check.size == 0 || check.sections.empty()) return;
    std::vector<int64_t>& places = placed_[check.staged];
    if (std::find(places.begin(), places.end(), check.FirstBlock()) != places.end()) return;
    places.push_back(check.FirstBlock());
    // Counted before the move below takes the sections out of `check`.
    blocks_ += check.Blocks();
    checks_.push_back(std::move(check));
}

bool VerifyCounter::Advance(int64_t blocks) {
    done_ = std::min(done_ + blocks, total_);
    // A cancel is final: the report is not called again, and later calls keep answering true.
    if (!cancelled_ && report_ && report_(done_, total_)) cancelled_ = true;
    return cancelled_;
}
