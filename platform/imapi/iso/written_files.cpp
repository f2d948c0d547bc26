/*
 * Walks a folder of a libisofs tree depth first, handing the hide flags of each folder down to
 * what lies in it, and reports the files only.
 */
#include "platform/imapi/iso/written_files.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

constexpr int kHiddenEverywhere = LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_JOLIET;

void Visit(IsoDir* folder, int folderHidden, const std::function<void(IsoFile*, bool)>& visit) {
    ForEachIsoChild(folder, [&](IsoNode* node) {
        const int own = iso_node_get_hidden(node);
        const int hidden = (folderHidden | own) & kHiddenEverywhere;
        if (iso_node_get_type(node) == LIBISO_DIR) {
            Visit(reinterpret_cast<IsoDir*>(node), hidden, visit);
            return;
        }
        if (iso_node_get_type(node) != LIBISO_FILE) return;
        // A folder hidden from one tree and a file hidden from the other add up to both. The mask
        // strips LIBISO_HIDE_BUT_WRITE from what is handed down, so only the file's own mark
        // counts.
        visit(reinterpret_cast<IsoFile*>(node), hidden != kHiddenEverywhere || (own & LIBISO_HIDE_BUT_WRITE));
    });
}

}  // namespace

void VisitFiles(IsoDir* folder, const std::function<void(IsoFile* file, bool written)>& visit) {
    Visit(folder, 0, visit);
}
