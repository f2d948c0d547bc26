#include "platform/imapi/iso/extent_alignment.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/iso/written_files.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

constexpr uint64_t kBlockBytes = 2048;
// Staged names never hold control characters, so these cannot clash with anything staged.
const char kFillerPrefix[] = "\x02" "filler-";
constexpr int kHiddenEverywhere = LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_JOLIET;

struct LargeFile {
    IsoStream* stream;
    IsoFile* node;
};

// Every file libisofs will write, the large ones of staged sources into `large`; the others lose any
// weight an earlier recording gave them.
void Collect(IsoDir* root, std::vector<LargeFile>* large) {
    VisitFiles(root, [large](IsoFile* file, bool written) {
        IsoStream* stream = iso_file_get_stream(file);
        if (written && IsSourceFileStream(stream) &&
            iso_stream_get_size(stream) >= static_cast<off_t>(kAlignedFileBytes))
            large->push_back({stream, file});
        else
            iso_node_set_sort_weight(reinterpret_cast<IsoNode*>(file), 0);
    });
}

// The image's size in blocks from a layout that writes nothing; false when libisofs cannot tell.
bool DryLayoutBlocks(IsoImage* image, IsoWriteOpts* options, uint64_t* blocks) {
    struct burn_source* dry = nullptr;
    iso_write_opts_set_will_cancel(options, 1);
    int result = iso_image_create_burn_source(image, options, &dry);
    iso_write_opts_set_will_cancel(options, 0);
    if (result < 0 || dry == nullptr) return false;
    const off_t size = dry->get_size(dry);
    if (dry->cancel) dry->cancel(dry);
    if (--dry->refcount < 1) {
        dry->free_data(dry);
        free(dry);
    }
    *blocks = static_cast<uint64_t>(size) / kBlockBytes;
    return size > 0;
}

uint64_t BlocksOf(IsoStream* stream) {
    return (static_cast<uint64_t>(iso_stream_get_size(stream)) + kBlockBytes - 1) / kBlockBytes;
}

bool SameFile(const LargeFile& a, const LargeFile& b) { return iso_stream_cmp_ino(a.stream, b.stream, 0) == 0; }

bool AddFiller(IsoImage* image, int number, int weight) {
    unsigned char* byte = static_cast<unsigned char*>(calloc(1, 1));
    if (!byte) return false;
    IsoStream* stream = nullptr;
    if (iso_memory_stream_new(byte, 1, &stream) < 0) {
        free(byte);
        return false;
    }
    IsoFile* file = nullptr;
    const std::string name = kFillerPrefix + std::to_string(number);
    if (iso_tree_add_new_file(iso_image_get_root(image), name.c_str(), stream, &file) < 0) {
        iso_stream_unref(stream);
        return false;
    }
    IsoNode* node = reinterpret_cast<IsoNode*>(file);
    iso_node_set_hidden(node, kHiddenEverywhere | LIBISO_HIDE_BUT_WRITE);
    iso_node_set_sort_weight(node, weight);
    return true;
}

}  // namespace

PlannedTail PlaceLargeFilesLast(IsoImage* image, IsoWriteOpts* options, bool align) {
    RemoveAlignmentFillers(image);
    std::vector<LargeFile> large;
    Collect(iso_image_get_root(image), &large);
    if (large.empty()) return {};
    // Names of one file (links, Joliet copies) share one place in the image: libisofs tells them
    // apart by their streams' identity, and so are they counted here.
    std::stable_sort(large.begin(), large.end(), [](const LargeFile& a, const LargeFile& b) {
        return iso_stream_cmp_ino(a.stream, b.stream, 0) < 0;
    });
    iso_write_opts_set_sort_files(options, 1);
    // Without fillers the tail's blocks count from its start, until the real layout tells where it
    // ends. With them, where the tail begins decides where they go: the image's size, which does not
    // depend on the order of the files' bytes, less the files' blocks.
    uint64_t first = 0;
    if (align) {
        uint64_t imageBlocks = 0;
        if (!DryLayoutBlocks(image, options, &imageBlocks)) return {};
        uint64_t largeBlocks = 0;
        for (size_t i = 0; i < large.size(); ++i)
            if (i == 0 || !SameFile(large[i - 1], large[i])) largeBlocks += BlocksOf(large[i].stream);
        if (largeBlocks > imageBlocks) return {};
        first = imageBlocks - largeBlocks;
    }
    uint64_t block = first;
    // Weights fall from -1 one by one, fillers and files alike: everything else keeps weight 0 and
    // comes first, and nothing comes between them.
    int weight = -1;
    int fileWeight = weight;
    int fillers = 0;
    std::vector<TailFile> files;
    for (size_t i = 0; i < large.size(); ++i) {
        if (i == 0 || !SameFile(large[i - 1], large[i])) {
            if (align && block % 2 != 0) {
                if (!AddFiller(image, fillers++, weight--)) return {};
                ++block;
            }
            fileWeight = weight--;
            TailFile file;
            if (!SourceSpanOf(large[i].stream, &file.span)) return {};
            file.block = block;
            block += BlocksOf(large[i].stream);
            files.push_back(std::move(file));
        }
        iso_node_set_sort_weight(reinterpret_cast<IsoNode*>(large[i].node), fileWeight);
    }
    return PlannedTail(first, block, std::move(files), align);
}

void RemoveAlignmentFillers(IsoImage* image) {
    const std::string prefix = kFillerPrefix;
    std::vector<IsoNode*> fillers;
    ForEachIsoChild(iso_image_get_root(image), [&](IsoNode* node) {
        if (std::string(iso_node_get_name(node)).compare(0, prefix.size(), prefix) == 0) fillers.push_back(node);
    });
    for (IsoNode* filler : fillers) RemoveIsoNode(filler);
}
