// The names the Joliet tree gives staged elements. libisofs writes characters Joliet cannot hold as
// '_' and then numbers the names that came out alike ("a*b.txt" and "a?b.txt" become "a_b0.txt" and
// "a_b1.txt"), without a word; the engine works the same names out beforehand to tell the user.
//
// Names that differ only in case ("A.txt" and "a.txt") are one name to a reader that matches Joliet
// names without case (Windows; Linux mounted without Rock Ridge), which would give the first twin's
// bytes for both. Each later twin is hidden from Joliet and a Joliet-only copy of it (its files
// sharing the same content) takes its place under a name that no other entry of the folder has in
// any case ("a1.txt"). Rock Ridge and ISO 9660 keep the original, under its exact name.
#pragma once

#include <string>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"

// A Joliet-only copy made for one recording, and the original it stands in for.
struct JolietCopy {
    IsoNode* original;
    IsoNode* copy;
};

// Gives later case twins their Joliet-only copies (appended to `copies`, outermost first) and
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
