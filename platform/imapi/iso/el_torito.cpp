/*
 * Puts a boot image into a libisofs tree and takes it out again. AddBootImage wraps a copy of the
 * bytes in a stream, the stream in a hidden file under the root, and then names that file in the
 * boot record. RemoveBootImage finds the file by its fixed name, so it needs nothing kept from the
 * adding, and also finds a file left by an attempt that failed after adding it.
 */
#include "platform/imapi/iso/el_torito.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/iso_errors.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

// Staged names never hold control characters, so these cannot clash with anything staged.
const char kBootImageName[] = "\x02" "boot-image";
const char kBootCatalogName[] = "\x02" "boot-catalog";

HRESULT FailWith(int result) {
    ReportIsoMessages();
    ReportDiagnostic("boot image", IsoErrorText(result));
    return ImapiErrorFromIso(result);
}

}  // namespace

HRESULT AddBootImage(IsoImage* image, const DiscLayout& layout) {
    const FloppyKind* emulated = FloppyOfEmulation(layout.bootEmulation);
    const uint64_t floppy = emulated ? emulated->imageBytes : 0;
    // An empty image is always refused; a floppy image must match its size exactly, while one
    // without emulation may have any other length.
    if (layout.bootImage.empty() || (floppy && layout.bootImage.size() != floppy)) {
        ReportDiagnostic("boot image", "the image does not fit its emulation type");
        return IMAPI_E_INVALIDIMAGE;
    }
    // Allocated with malloc because the stream takes the buffer over and releases it with free;
    // only when creating the stream fails is it still ours to free.
    unsigned char* bytes = static_cast<unsigned char*>(malloc(layout.bootImage.size()));
    if (!bytes) return E_OUTOFMEMORY;
    memcpy(bytes, layout.bootImage.data(), layout.bootImage.size());
    IsoStream* stream = nullptr;
    int result = iso_memory_stream_new(bytes, layout.bootImage.size(), &stream);
    if (result < 0) {
        free(bytes);
        return FailWith(result);
    }
    IsoFile* file = nullptr;
    result = iso_tree_add_new_file(iso_image_get_root(image), kBootImageName, stream, &file);
    if (result < 0) {
        // On success the file owns the stream, so the reference is dropped only here.
        iso_stream_unref(stream);
        return FailWith(result);
    }
    // LIBISO_HIDE_BUT_WRITE keeps the content on the disc although neither tree lists the file;
    // without it the boot record would have no data to point to.
    iso_node_set_hidden(reinterpret_cast<IsoNode*>(file),
                        LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_JOLIET | LIBISO_HIDE_BUT_WRITE);
    ElToritoBootImage* boot = nullptr;
    const enum eltorito_boot_media_type type = floppy ? ELTORITO_FLOPPY_EMUL : ELTORITO_NO_EMUL;
    result = SetIsoBootImage(image, (std::string("/") + kBootImageName).c_str(), type,
                             (std::string("/") + kBootCatalogName).c_str(), &boot);
    if (result < 0) return FailWith(result);
    el_torito_set_boot_platform_id(boot, layout.bootPlatform);
    // A no-emulation loader is loaded 4 sectors of 512 bytes at a time, as boot loaders expect.
    if (!floppy) el_torito_set_load_size(boot, 4);
    iso_image_set_boot_catalog_hidden(image, LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_JOLIET);
    return S_OK;
}

void RemoveBootImage(IsoImage* image) {
    RemoveIsoBootImage(image);
    IsoNode* node = nullptr;
    if (iso_dir_get_node(iso_image_get_root(image), kBootImageName, &node) == 1) RemoveIsoNode(node);
}
