// The Joliet tree of a recording, cut from the staged tree: each element that the folder's naming
// (joliet_numbering.h) numbers is hidden from Joliet, and a Joliet-only copy of it (its files
// sharing the same content) takes its place under its new name; Rock Ridge and ISO 9660 keep the
// original under its exact name. Every element whose name on the disc differs from its own is told.
#pragma once

#include <string>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"

// A Joliet-only copy made for one recording, and the original it stands in for.
struct JolietCopy {
    IsoNode* original;
    IsoNode* copy;
};

// Gives numbered twins their Joliet-only copies (appended to `copies`, outermost first) and
// reports each element whose name on the disc differs from its own, with the name it gets.
void NameJolietTree(IsoImage* image, std::vector<JolietCopy>* copies);

// Takes the copies away again and shows the originals in Joliet, as before the recording.
void RemoveJolietCopies(std::vector<JolietCopy>* copies);

struct JolietChild {
    IsoNode* node;
    std::string name;  // its name in the Joliet tree, in UTF-8
};

// The children of a staged folder that the Joliet tree holds, each with the name it gets there (a
// case twin's under the name its copy takes during a recording).
std::vector<JolietChild> JolietChildren(IsoDir* folder);
