#include "platform/imapi/verification/files_along_track.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t kBlock = TrackDigests::kBlockBytes;

int64_t BlocksOf(uint64_t bytes) { return static_cast<int64_t>((bytes + kBlock - 1) / kBlock); }

}  // namespace

// A file served in track order, and how far its comparison has come.
struct FilesAlongTrack::Place {
    explicit Place(const ContentCheck* served) : check(served) {}
    const ContentCheck* check;
    size_t section = 0;
    uint64_t within = 0;  // bytes of the section compared
    uint64_t offset = 0;  // bytes of the file compared
    bool done = false;
    std::unique_ptr<SourceBytes> source;
    int64_t run = -1;  // the run last looked at, and whether the source vouches for its bytes
    bool vouched = false;
};

FilesAlongTrack::FilesAlongTrack(std::vector<ContentCheck>& checks, const TrackDigests& digests,
                                 Differences& differences, VerifyCounter& counter)
    : digests_(digests), differences_(differences), counter_(counter) {
    std::stable_sort(checks.begin(), checks.end(),
                     [](const ContentCheck& a, const ContentCheck& b) { return a.FirstBlock() < b.FirstBlock(); });
    int64_t end = 0;
    for (const ContentCheck& check : checks) {
        int64_t after = end;
        bool inOrder = true;
        for (const iso_file_section& section : check.sections) {
            inOrder = inOrder && section.block >= after;
            after = static_cast<int64_t>(section.block) + BlocksOf(section.size);
        }
        if (inOrder && after <= digests.Blocks()) {
            served_.emplace_back(&check);
            end = after;
        } else {
            left_.push_back(&check);
        }
    }
}

FilesAlongTrack::~FilesAlongTrack() = default;

bool FilesAlongTrack::Compare(int64_t first, int64_t count, const uint8_t* bytes, const RunBytes& runBytes) {
    for (; next_ < served_.size(); ++next_) {
        Place& place = served_[next_];
        if (!Serve(place, first, first + count, bytes, runBytes)) break;
        place.done = true;
        place.source.reset();
        if (counter_.Advance(place.check->Blocks())) return false;
    }
    return true;
}

// Compares what of the file lies before `end`; true once the file is done with (the whole of it
// compared, or its first difference named).
bool FilesAlongTrack::Serve(Place& place, int64_t first, int64_t end, const uint8_t* bytes,
                            const RunBytes& runBytes) {
    const ContentCheck& check = *place.check;
    std::string problem;
    while (place.section < check.sections.size()) {
        const iso_file_section& section = check.sections[place.section];
        const int64_t at = section.block + static_cast<int64_t>(place.within / kBlock);
        if (at >= end) return false;
        if (!place.source) {
            place.source = std::make_unique<SourceBytes>(check.staged, check.size);
            if (!place.source->Open(&problem)) {
                differences_.Name(check.path, problem);
                return true;
            }
        }
        const size_t count = static_cast<size_t>(std::min<uint64_t>(section.size - place.within,
                                                                    static_cast<uint64_t>((end - at) * kBlock)));
        const size_t whole = static_cast<size_t>(BlocksOf(count) * kBlock);
        if (source_.size() < whole) source_.resize(whole);
        if (!place.source->Read(place.offset, source_.data(), count, &problem)) {
            differences_.Name(check.path, problem);
            return true;
        }
        // A run's last block holds zeros after the file's end, as the recorder wrote it. Where the
        // disc's blocks equal the source's, their shares would be the same on both sides of the
        // track comparison: only blocks that differ need handing over.
        memset(source_.data() + count, 0, whole - count);
        const uint8_t* disc = bytes + (at - first) * kBlock;
        if (memcmp(disc, source_.data(), whole) != 0) {
            HandRuns(place, at, BlocksOf(count), runBytes);
            if (memcmp(disc, source_.data(), count) != 0) {
                differences_.Name(check.path, FirstDifference(disc, source_.data(), count, place.offset, at));
                return true;
            }
        }
        place.within += count;
        place.offset += count;
        if (place.within == section.size) {
            ++place.section;
            place.within = 0;
        }
    }
    return true;
}

// Hands over the source bytes just read for the blocks of runs among them.
void FilesAlongTrack::HandRuns(Place& place, int64_t block, int64_t count, const RunBytes& runBytes) {
    const auto& runs = digests_.Runs();
    for (int64_t at = block; at < block + count;) {
        const int64_t run = digests_.RunAt(at);
        if (run < 0) {
            ++at;
            continue;
        }
        const int64_t runEnd = static_cast<int64_t>(runs[static_cast<size_t>(run)].first) +
                               runs[static_cast<size_t>(run)].second;
        const int64_t upTo = std::min(runEnd, block + count);
        if (Vouched(place, run)) runBytes(at, upTo - at, source_.data() + (at - block) * kBlock);
        at = upTo;
    }
}

bool FilesAlongTrack::Vouched(Place& place, int64_t run) {
    if (place.run != run) {
        place.run = run;
        FileStamp now;
        place.vouched = digests_.RunStamp(run) != 0 && place.source->StampNow(&now) &&
                        TrackDigests::StampDigest(now) == digests_.RunStamp(run);
    }
    return place.vouched;
}

std::vector<ContentCheck> FilesAlongTrack::Left() {
    std::vector<ContentCheck> left;
    for (const ContentCheck* check : left_) left.push_back(*check);
    for (size_t at = next_; at < served_.size(); ++at)
        if (!served_[at].done) left.push_back(*served_[at].check);
    return left;
}
