// What a verification of a written disc gathers as it goes: the differences, each named on standard
// error when found, the files whose bytes are still to be compared, and the progress through them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"

class Differences {
public:
    // Names one difference: `path` is the entry's path on the disc, `what` says how it differs.
    void Name(const std::string& path, const std::string& what);
    uint32_t Count() const { return count_; }

private:
    uint32_t count_ = 0;
};

// A staged file, and the extents that hold its bytes on the disc.
struct ContentCheck {
    IsoFile* staged = nullptr;
    std::string path;  // on the disc, in the staged (Rock Ridge) names
    std::vector<iso_file_section> sections;
    uint64_t size = 0;

    int64_t FirstBlock() const { return sections.empty() ? 0 : sections.front().block; }
    int64_t Blocks() const;
};

// The files to compare. A staged file is compared once for each place on the disc that holds it:
// its Joliet entry normally points at the same extents as its Rock Ridge one.
class ContentPlan {
public:
    void Add(ContentCheck check);
    std::vector<ContentCheck>& Checks() { return checks_; }
    int64_t Blocks() const { return blocks_; }

private:
    std::vector<ContentCheck> checks_;
    std::unordered_map<IsoFile*, std::vector<int64_t>> placed_;
    int64_t blocks_ = 0;
};

// Blocks compared so far against all there are; Advance answers true when the user asked to stop.
class VerifyCounter {
public:
    using Report = std::function<bool(int64_t done, int64_t total)>;
    VerifyCounter(const Report& report, int64_t total) : report_(report), total_(total) {}
    bool Advance(int64_t blocks);
    bool Cancelled() const { return cancelled_; }

private:
    const Report& report_;
    int64_t total_;
    int64_t done_ = 0;
    bool cancelled_ = false;
};
