/*
 * Walks the image tree recursively, setting each folder before its children and choosing between
 * two modes per node; a file's mode rests on what its source stream already recorded, without
 * another look at the source.
 */
#include "platform/imapi/iso/reader_attributes.h"

#include <sys/stat.h>

#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

constexpr mode_t kReadable = S_IRUSR | S_IRGRP | S_IROTH;                           // 0444
constexpr mode_t kReadableAndSearchable = kReadable | S_IXUSR | S_IXGRP | S_IXOTH;  // 0555

void SetOwnerAndPermissions(IsoNode* node, mode_t permissions) {
    iso_node_set_permissions(node, permissions);
    iso_node_set_uid(node, 0);
    iso_node_set_gid(node, 0);
}

}  // namespace

void SetReaderAttributes(IsoDir* root) {
    SetOwnerAndPermissions(reinterpret_cast<IsoNode*>(root), kReadableAndSearchable);
    ForEachIsoChild(root, [](IsoNode* node) {
        if (iso_node_get_type(node) == LIBISO_DIR) {
            SetReaderAttributes(reinterpret_cast<IsoDir*>(node));
        } else {
            // A node that is neither folder nor file gets a null stream, for which
            // IsExecutableSourceFile answers false, as it does for streams of another kind; both
            // end up 0444.
            IsoStream* stream = iso_node_get_type(node) == LIBISO_FILE
                                    ? iso_file_get_stream(reinterpret_cast<IsoFile*>(node))
                                    : nullptr;
            SetOwnerAndPermissions(node, IsExecutableSourceFile(stream) ? kReadableAndSearchable : kReadable);
        }
    });
}
