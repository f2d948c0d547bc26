#include "platform/imapi/iso/extent_alignment.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imapi/iso/written_files.h"

namespace {

constexpr uint64_t kBlockBytes = 2048;
// Staged names never hold control characters, so these cannot clash with anything staged.
const char kFillerPrefix[] = "\x02" "filler-";
constexpr int kHiddenEverywhere = LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_JOLIET;

struct LargeFile {
    IsoStream* stream;
    IsoFile* node;
};

// Every file libisofs will write, large ones into `large`; the others lose any weight an earlier
// recording gave them.
void Collect(IsoDir* root, std::vector<LargeFile>* large) {
    VisitFiles(root, [large](IsoFile* file, bool written) {
        IsoStream* stream = iso_file_get_stream(file);
        if (written && stream && iso_stream_get_size(stream) >= static_cast<off_t>(kAlignedFileBytes))
            large->push_back({stream, file});
        else
            iso_node_set_sort_weight(reinterpret_cast<IsoNode*>(file), 0);
    });
}

// The block where the first file's bytes go, from a layout that writes nothing; false when
// libisofs cannot tell.
bool FirstFileBlock(IsoImage* image, IsoWriteOpts* options, uint64_t* block) {
    struct burn_source* dry = nullptr;
    iso_write_opts_set_will_cancel(options, 1);
    int result = iso_image_create_burn_source(image, options, &dry);
    iso_write_opts_set_will_cancel(options, 0);
    if (result < 0 || dry == nullptr) return false;
    uint32_t start = 0;
    const bool known = iso_write_opts_get_data_start(options, &start, 0) == 1;
    if (dry->cancel) dry->cancel(dry);
    if (--dry->refcount < 1) {
        dry->free_data(dry);
        free(dry);
    }
    // The file area opens with one block that every empty file points at.
    *block = static_cast<uint64_t>(start) + 1;
    return known;
}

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

void AlignLargeFiles(IsoImage* image, IsoWriteOpts* options) {
    RemoveAlignmentFillers(image);
    std::vector<LargeFile> large;
    Collect(iso_image_get_root(image), &large);
    if (large.empty()) return;
    // Names of one file (links, Joliet copies) share one place in the image: libisofs tells them
    // apart by their streams' identity, and so are they counted here.
    std::stable_sort(large.begin(), large.end(), [](const LargeFile& a, const LargeFile& b) {
        return iso_stream_cmp_ino(a.stream, b.stream, 0) < 0;
    });
    iso_write_opts_set_sort_files(options, 1);
    uint64_t block = 0;
    if (!FirstFileBlock(image, options, &block)) return;
    // Weights fall from the highest one by one, fillers and files alike, so that nothing else staged
    // comes between them.
    int weight = INT_MAX;
    int fileWeight = weight;
    int fillers = 0;
    for (size_t i = 0; i < large.size(); ++i) {
        const bool sameFile = i > 0 && iso_stream_cmp_ino(large[i - 1].stream, large[i].stream, 0) == 0;
        if (!sameFile) {
            if (block % 2 != 0) {
                if (!AddFiller(image, fillers++, weight--)) return;
                ++block;
            }
            fileWeight = weight--;
            const uint64_t size = static_cast<uint64_t>(iso_stream_get_size(large[i].stream));
            block += (size + kBlockBytes - 1) / kBlockBytes;
        }
        iso_node_set_sort_weight(reinterpret_cast<IsoNode*>(large[i].node), fileWeight);
    }
}

void RemoveAlignmentFillers(IsoImage* image) {
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(iso_image_get_root(image), &iterator) < 0) return;
    const std::string prefix = kFillerPrefix;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1)
        if (std::string(iso_node_get_name(node)).compare(0, prefix.size(), prefix) == 0) iso_dir_iter_remove(iterator);
    iso_dir_iter_free(iterator);
}
