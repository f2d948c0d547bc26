/*
 * Reads the track back range by range, compares each unit's digest with the one recorded, and
 * names runs of differing blocks by what they hold. Describe comes before Run, since it gathers
 * the extents in which names are looked up. A run of differences may grow across ranges, and is
 * named once a matching unit, a read error or the track's end closes it.
 */
#include "platform/imapi/verification/track_comparison.h"

#include <algorithm>

#include "platform/imapi/verification/files_along_track.h"
#include "platform/imapi/verification/track_read_ahead.h"

namespace {

constexpr int64_t kBlock = TrackDigests::kBlockBytes;
// A difference that spans many things names the first few.
constexpr size_t kMostNamed = 4;

// `name` points into the structures or files given to Describe, which must stay in place as long
// as the extents are used.
struct Extent {
    int64_t first;
    int64_t blocks;
    const std::string* name;
};

// What the blocks from `first` to `last` hold, in disc order.
std::string Contents(int64_t first, int64_t last, const std::vector<Extent>& extents, int64_t endOfContents) {
    std::vector<std::string> names;
    size_t more = 0;
    for (const Extent& extent : extents) {
        // `last` is inclusive and an extent's end is not: 5 blocks from 100 reach 104, so they
        // count for a range that starts at 104 but not for one at 105.
        if (extent.first > last || extent.first + extent.blocks <= first) continue;
        if (std::find(names.begin(), names.end(), *extent.name) != names.end()) continue;
        if (names.size() < kMostNamed)
            names.push_back(*extent.name);
        else
            ++more;
    }
    if (names.empty()) return first >= endOfContents ? "padding" : "blocks no file or structure uses";
    std::string text;
    // Three names read "a, b and c"; when some are left over, commas join the four listed and the
    // count follows, as in "a, b, c, d and 1 more".
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() && !more ? " and " : ", ") + names[i];
    if (more) text += " and " + std::to_string(more) + " more";
    return text;
}

class TrackComparison {
public:
    TrackComparison(const TrackDigests& digests, DiscBlocks& disc, Differences& differences, VerifyCounter& counter)
        : digests_(digests), disc_(disc), differences_(differences), counter_(counter) {}

    void Describe(const std::vector<DiscStructure>& structures, const std::vector<ContentCheck>& files) {
        for (const DiscStructure& structure : structures) {
            extents_.push_back({structure.first, structure.blocks, &structure.name});
            endOfContents_ = std::max(endOfContents_, structure.first + structure.blocks);
        }
        for (const ContentCheck& file : files) {
            for (const iso_file_section& section : file.sections) {
                // Rounded up, so that 2049 bytes take 2 blocks, and summed in 64 bits so that a
                // very large section cannot wrap.
                const int64_t blocks = (static_cast<int64_t>(section.size) + kBlock - 1) / kBlock;
                extents_.push_back({section.block, blocks, &file.path});
                endOfContents_ = std::max(endOfContents_, static_cast<int64_t>(section.block) + blocks);
            }
        }
        // Contents lists names in this order; being stable, the sort keeps structures before files
        // that start at the same block.
        std::stable_sort(extents_.begin(), extents_.end(),
                         [](const Extent& a, const Extent& b) { return a.first < b.first; });
    }

    bool Run(FilesAlongTrack& files) {
        const int64_t total = digests_.Blocks();
        // Declared before `track`, whose thread writes into it: the destructor of `track` joins
        // that thread before this is freed.
        std::vector<uint64_t> found(digests_.Units().size(), 0);
        TrackReadAhead track(disc_, digests_, found);
        // Captured by reference below, so runBytes sees whichever range the loop has in hand.
        const TrackReadAhead::Range* range = nullptr;
        // The blocks a recorder copied itself count once their file's bytes vouch for them: the
        // disc's share and the source's both go into the unit found, which then matches the one
        // recorded only if they are equal (XOR: adding the source's share to the digests recorded
        // is the same as adding it to those found).
        const FilesAlongTrack::RunBytes runBytes = [&](int64_t block, int64_t count, const uint8_t* source) {
            for (int64_t at = block; at < block + count; ++at)
                found[TrackDigests::UnitOf(at)] ^=
                    TrackDigests::BlockShare(at, range->bytes.data() + (at - range->first) * kBlock) ^
                    TrackDigests::BlockShare(at, source + (at - block) * kBlock);
        };
        while ((range = track.Next()) != nullptr) {
            if (range->failedBlock >= 0) {
                const int64_t failed = range->failedBlock;
                // Differences gathered so far lie in earlier ranges, so they are named ahead of
                // the read error.
                Flush();
                differences_.Name(disc_.device().Path(), "read error at block " + std::to_string(failed) +
                                                             " of the disc, which holds " +
                                                             Contents(failed, failed, extents_, endOfContents_));
                // Nothing from this range on is compared, but its blocks count as done so that the
                // progress still reaches the track's share. An unreadable block is a difference,
                // not a cancel, so only the counter decides the answer.
                return !counter_.Advance(total - range->first);
            }
            // Has to precede the comparison of units: a unit with blocks of a run lacks their
            // shares until runBytes has added them.
            if (!files.Compare(range->first, range->count, range->bytes.data(), runBytes)) return false;
            CompareUnitsBefore(range->first + range->count, found);
            if (counter_.Advance(range->count)) return false;
        }
        // Differences that reach the last block have no matching unit after them to close the run.
        Flush();
        return true;
    }

private:
    // Every unit that ends before `end` is complete: compared, differing ones gathered into runs.
    void CompareUnitsBefore(int64_t end, const std::vector<uint64_t>& found) {
        // next_ is kept between calls, so a unit is judged once, after its last block was read.
        for (; next_ < found.size(); ++next_) {
            const int64_t first = TrackDigests::UnitFirstBlock(next_);
            // The track may end inside its last unit: with 32778 blocks, the unit from 32768 ends
            // at 32777 instead of 32799.
            const int64_t last = std::min(first + TrackDigests::UnitBlocks(next_), digests_.Blocks()) - 1;
            if (last >= end) break;
            if (found[next_] == digests_.Units()[next_]) {
                Flush();
                continue;
            }
            // Adjoining units become one run: if those at 32768 and 32800 both differ, a single
            // message names blocks 32768 to 32831.
            if (differing_ && last > lastDiffering_ && first == lastDiffering_ + 1) {
                lastDiffering_ = last;
                continue;
            }
            Flush();
            differing_ = true;
            firstDiffering_ = first;
            lastDiffering_ = last;
        }
    }

    void Flush() {
        if (!differing_) return;
        differing_ = false;
        const std::string holds = Contents(firstDiffering_, lastDiffering_, extents_, endOfContents_);
        std::string what = firstDiffering_ == lastDiffering_
                               ? "block " + std::to_string(firstDiffering_) + " of the disc differs"
                               : "blocks " + std::to_string(firstDiffering_) + " to " + std::to_string(lastDiffering_) +
                                     " of the disc differ";
        differences_.Name(disc_.device().Path(), what + " from what was recorded: " + holds);
    }

    const TrackDigests& digests_;
    DiscBlocks& disc_;
    Differences& differences_;
    VerifyCounter& counter_;
    std::vector<Extent> extents_;
    int64_t endOfContents_ = 0;
    size_t next_ = 0;
    bool differing_ = false;
    int64_t firstDiffering_ = 0;
    int64_t lastDiffering_ = 0;
};

}  // namespace

bool CompareTrack(const TrackDigests& digests, DiscBlocks& disc, const std::vector<DiscStructure>& structures,
                  std::vector<ContentCheck>& files, std::vector<ContentCheck>* left, Differences& differences,
                  VerifyCounter& counter) {
    FilesAlongTrack alongTrack(files, digests, differences, counter);
    TrackComparison comparison(digests, disc, differences, counter);
    comparison.Describe(structures, files);
    // The files left over are known only after the run, and are handed back even when it was
    // stopped.
    const bool finished = comparison.Run(alongTrack);
    *left = alongTrack.Left();
    return finished;
}
