#include "platform/imapi/verification/verify_disc.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/disc_verification.h"
#include "platform/imapi/verification/content_comparison.h"
#include "platform/imapi/verification/disc_data_source.h"
#include "platform/imapi/verification/disc_structures.h"
#include "platform/imapi/verification/disc_tree_comparison.h"
#include "platform/imapi/verification/track_comparison.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

namespace {

// The El Torito catalog: a validation entry, then the initial entry with its media type at byte 1
// and the boot image's first block at bytes 8 to 11 (little-endian).
constexpr size_t kInitialEntry = 32;
constexpr size_t kCatalogBytes = kInitialEntry + 12;

struct ImageDeleter {
    void operator()(IsoImage* image) const { iso_image_unref(image); }
};
using ImportedImage = std::unique_ptr<IsoImage, ImageDeleter>;

// The disc as libisofs's reader sees it through one of its trees; null (with the difference named)
// when it cannot be read.
ImportedImage ImportDisc(DiscBlocks& blocks, DiscTree tree, Differences& differences) {
    const std::string path = blocks.device().Path();
    IsoImage* image = nullptr;
    IsoReadOpts* options = nullptr;
    if (iso_image_new("", &image) < 0 || iso_read_opts_new(&options, 0) < 0) {
        if (image) iso_image_unref(image);
        differences.Name(path, "no memory to read the disc back");
        return nullptr;
    }
    ImportedImage imported(image);
    iso_read_opts_set_no_iso1999(options, 1);
    iso_read_opts_set_no_aaip(options, 1);
    iso_read_opts_set_no_md5(options, 1);
    iso_read_opts_set_no_joliet(options, tree == DiscTree::kRockRidge ? 1 : 0);
    iso_read_opts_set_no_rockridge(options, tree == DiscTree::kJoliet ? 1 : 0);
    iso_read_opts_set_preferjoliet(options, tree == DiscTree::kJoliet ? 1 : 0);
    IsoDataSource* source = NewDiscDataSource(blocks);
    IsoReadImageFeatures* features = nullptr;
    int result = source ? iso_image_import(image, source, options, &features) : ISO_OUT_OF_MEM;
    iso_read_opts_free(options);
    if (source) iso_data_source_unref(source);
    // What the reader had to say is said again below when it matters.
    TakeIsoMessages();
    bool present = result >= 0 && features &&
                   (tree == DiscTree::kJoliet ? iso_read_image_features_has_joliet(features)
                                              : iso_read_image_features_has_rockridge(features));
    if (features) iso_read_image_features_destroy(features);
    if (blocks.Stopped()) return nullptr;  // a cancel, no difference
    if (result < 0) {
        if (blocks.FirstFailedBlock() >= 0)
            differences.Name(path, "read error at block " + std::to_string(blocks.FirstFailedBlock()) + " of the disc");
        else
            differences.Name(path, "the disc cannot be read as ISO 9660: " + IsoErrorText(result));
        return nullptr;
    }
    if (!present) {
        differences.Name(path, std::string("the disc has no ") +
                                   (tree == DiscTree::kJoliet ? "Joliet" : "Rock Ridge") + " tree");
        return nullptr;
    }
    return imported;
}

std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void CompareLabel(DiscBlocks& blocks, const DiscLayout& layout, Differences& differences) {
    const std::string path = blocks.device().Path();
    uint8_t block[DiscBlocks::kBlockBytes];
    for (int64_t at = kFirstDescriptorBlock; at < int64_t{kFirstDescriptorBlock + kDescriptorBlocksSearched}; ++at) {
        int64_t failed = -1;
        if (!blocks.Read(at, 1, block, &failed)) {
            differences.Name(path, "read error at block " + std::to_string(failed) + " of the disc");
            return;
        }
        if (block[0] == kTerminatorDescriptor) break;
        if (!IsJolietDescriptor(block)) continue;
        const std::string label = NarrowFromWide(DecodeJolietLabel(block).c_str());
        const std::string recorded = WithoutTrailingBlanks(layout.volumeName);
        if (label != recorded)
            differences.Name(path, "volume label: \"" + label + "\" on the disc, \"" + recorded + "\" was recorded");
        return;
    }
    differences.Name(path, "the disc has no Joliet volume descriptor");
}

// The block of the boot image that the catalog names, or -1 (with the difference named).
int64_t BootImageBlock(IsoImage* image, const DiscLayout& layout, const std::string& path, Differences& differences) {
    IsoBoot* node = nullptr;
    uint32_t catalogBlock = 0;
    char* content = nullptr;
    off_t size = 0;
    int result = iso_image_get_bootcat(image, &node, &catalogBlock, &content, &size);
    std::unique_ptr<char, decltype(&free)> owned(content, &free);
    if (result != 1 || !content || static_cast<size_t>(size) < kCatalogBytes) {
        differences.Name(path, "the disc has no El Torito boot catalog");
        return -1;
    }
    const auto* entry = reinterpret_cast<const uint8_t*>(content) + kInitialEntry;
    const uint8_t emulation = entry[1] & 0x0f;
    if (emulation != layout.bootEmulation)
        differences.Name(path, "boot image: emulation type " + std::to_string(emulation) + " on the disc, " +
                                   std::to_string(layout.bootEmulation) + " was recorded");
    return static_cast<int64_t>(entry[8]) | static_cast<int64_t>(entry[9]) << 8 |
           static_cast<int64_t>(entry[10]) << 16 | static_cast<int64_t>(entry[11]) << 24;
}

// One tree of the disc compared with the staged tree; with the Joliet tree come its label, and the
// boot catalog, which both trees share.
bool CompareTree(DiscBlocks& blocks, DiscTree tree, IsoImage* staged, const DiscLayout& layout,
                 Differences& differences, ContentPlan& plan, TreeTally* tally, int64_t* bootBlock) {
    ImportedImage disc = ImportDisc(blocks, tree, differences);
    if (!disc) return false;
    CompareTrees(iso_image_get_root(staged), iso_image_get_root(disc.get()), tree, differences, plan, tally);
    if (tree == DiscTree::kJoliet) {
        CompareLabel(blocks, layout, differences);
        if (layout.bootable) *bootBlock = BootImageBlock(disc.get(), layout, blocks.device().Path(), differences);
    }
    return true;
}

}  // namespace

HRESULT VerifyDisc(StagedTree& staged, const DiscLayout& layout, RecorderDevice& device, const TrackDigests* digests,
                   const VerifyProgress& progress, const VerifyStop& stop, VerificationResult* result) {
    EnsureIsoLibrary();
    DiscBlocks blocks(device, stop);
    Differences differences;
    ContentPlan plan;
    TreeTally tally;
    TreeTally ignored;
    int64_t bootBlock = -1;
    IsoImage* image = staged.Attach();
    // The Joliet tree is read only from a disc whose first tree could be read at all.
    if (CompareTree(blocks, DiscTree::kRockRidge, image, layout, differences, plan, &tally, &bootBlock))
        CompareTree(blocks, DiscTree::kJoliet, image, layout, differences, plan, &ignored, &bootBlock);
    const int64_t bootBlocks = bootBlock >= 0 ? static_cast<int64_t>((layout.bootImage.size() + 2047) / 2048) : 0;
    const int64_t trackBlocks = digests ? digests->Blocks() : 0;
    VerifyCounter counter(progress, trackBlocks + plan.Blocks() + bootBlocks);
    HRESULT hr = blocks.Stopped() || counter.Advance(0) ? IMAPI_E_USERABORT : S_OK;
    // Every block the medium holds against what was sent to it, and in the same read the files
    // against their sources; what that read could not serve, then.
    std::vector<ContentCheck> left;
    if (SUCCEEDED(hr) && digests &&
        !CompareTrack(*digests, blocks, MapDiscStructures(blocks, digests->Descriptors(), layout.bootable ? layout.bootImage.size() : 0),
                      plan.Checks(), &left, differences, counter))
        hr = IMAPI_E_USERABORT;
    if (SUCCEEDED(hr)) hr = CompareContents(digests ? left : plan.Checks(), blocks, differences, counter);
    if (SUCCEEDED(hr) && bootBlock >= 0 &&
        !CompareBytesAt(layout.bootImage, bootBlock, device.Path() + ": boot image", blocks, differences, counter))
        hr = IMAPI_E_USERABORT;
    staged.Detach();
    result->files = tally.files;
    result->folders = tally.folders;
    result->bytes = tally.bytes;
    result->bootImage = layout.bootable;
    result->differences = differences.Count();
    if (FAILED(hr)) return hr;
    return differences.Count() ? DISC_E_VERIFYFAILED : S_OK;
}
