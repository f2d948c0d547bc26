/*
 * Checks disc contents against their sources chunk by chunk, with one pair of buffers reused for
 * all files. CompareContents orders the checks by first block and runs each through
 * FileComparison, which stops at a file's first difference but lets the next file go on.
 * CompareBytesAt does the same for bytes already in memory. Differences go to the shared
 * Differences object, while the return values tell only whether the user cancelled.
 */
#include "platform/imapi/verification/content_comparison.h"

#include <algorithm>
#include <cstring>

#include "platform/imapi/verification/source_bytes.h"

namespace {

// Large reads of both sides keep the cost per call small; two buffers of this size are all the
// memory a comparison takes beyond its plan.
constexpr size_t kChunkBytes = 1u << 20;
constexpr int64_t kBlock = DiscBlocks::kBlockBytes;

// Rounds up to whole blocks: with 2048-byte blocks, 2048 bytes take 1 and 2049 take 2.
int64_t BlocksOf(uint64_t bytes) { return static_cast<int64_t>((bytes + kBlock - 1) / kBlock); }

class FileComparison {
public:
    FileComparison(DiscBlocks& disc, Differences& differences, VerifyCounter& counter)
        : disc_(disc), differences_(differences), counter_(counter), discBytes_(kChunkBytes), sourceBytes_(kChunkBytes) {}

    // Compares one file up to its first difference; the counter advances by all its blocks.
    void Compare(const ContentCheck& check) {
        int64_t counted = 0;
        CompareSections(check, &counted);
        // Makes up for the blocks skipped after a difference, so that progress still reaches its
        // total. If a file of 1536 blocks differs in its second chunk, 512 were counted and 1024
        // are added here.
        if (!counter_.Cancelled()) counter_.Advance(check.Blocks() - counted);
    }

private:
    void CompareSections(const ContentCheck& check, int64_t* counted) {
        SourceBytes source(check.staged, check.size);
        std::string problem;
        if (!source.Open(&problem)) return Differ(check.path, problem);
        // `offset` runs on through the source across all sections, while `within` starts again at
        // each, since the sections may lie apart on the disc.
        uint64_t offset = 0;
        for (const iso_file_section& section : check.sections) {
            for (uint64_t within = 0; within < section.size;) {
                const size_t count = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, section.size - within));
                // Exact, since only the last chunk of a section can be shorter than kChunkBytes, a
                // whole number of blocks.
                const int64_t block = section.block + static_cast<int64_t>(within / kBlock);
                int64_t failed = -1;
                // The disc is read in whole blocks, so the last read may bring padding after the
                // file's bytes; comparing just `count` bytes leaves it out.
                if (!disc_.Read(block, BlocksOf(count), discBytes_.data(), &failed))
                    return Differ(check.path, "read error at block " + std::to_string(failed) + " of the disc");
                if (!source.Read(offset, sourceBytes_.data(), count, &problem)) return Differ(check.path, problem);
                if (memcmp(discBytes_.data(), sourceBytes_.data(), count) != 0)
                    return Differ(check.path,
                                  FirstDifference(discBytes_.data(), sourceBytes_.data(), count, offset, block));
                within += count;
                offset += count;
                *counted += BlocksOf(count);
                // A cancel ends the file without naming a difference; Compare then skips its
                // catching up and CompareContents returns IMAPI_E_USERABORT.
                if (counter_.Advance(BlocksOf(count))) return;
            }
        }
    }

    void Differ(const std::string& path, const std::string& what) { differences_.Name(path, what); }
    DiscBlocks& disc_;
    Differences& differences_;
    VerifyCounter& counter_;
    std::vector<uint8_t> discBytes_;
    std::vector<uint8_t> sourceBytes_;
};

}  // namespace

HRESULT CompareContents(std::vector<ContentCheck>& checks, DiscBlocks& disc, Differences& differences,
                        VerifyCounter& counter) {
    // This reorders the caller's vector.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const ContentCheck& a, const ContentCheck& b) { return a.FirstBlock() < b.FirstBlock(); });
    FileComparison comparison(disc, differences, counter);
    for (const ContentCheck& check : checks) {
        comparison.Compare(check);
        if (counter.Cancelled()) return IMAPI_E_USERABORT;
    }
    return S_OK;
}

bool CompareBytesAt(const std::string& expected, int64_t block, const std::string& path, DiscBlocks& disc,
                    Differences& differences, VerifyCounter& counter) {
    // Sized in whole blocks because the disc is read that way, though only the expected bytes are
    // compared.
    std::vector<uint8_t> bytes(static_cast<size_t>(BlocksOf(expected.size()) * kBlock));
    int64_t failed = -1;
    if (!disc.Read(block, BlocksOf(expected.size()), bytes.data(), &failed)) {
        differences.Name(path, "read error at block " + std::to_string(failed) + " of the disc");
    } else if (memcmp(bytes.data(), expected.data(), expected.size()) != 0) {
        differences.Name(path, FirstDifference(bytes.data(), reinterpret_cast<const uint8_t*>(expected.data()),
                                               expected.size(), 0, block));
    }
    // The blocks count as done whether they matched, differed or could not be read.
    return !counter.Advance(BlocksOf(expected.size()));
}
