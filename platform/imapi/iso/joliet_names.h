// The names the Joliet tree gives staged elements. libisofs writes characters Joliet cannot hold as
// '_' and then numbers the names that came out alike ("a*b.txt" and "a?b.txt" become "a_b0.txt" and
// "a_b1.txt"), without a word; the engine works the same names out beforehand to tell the user.
#pragma once

#include <string>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"

// Reports each element whose name on the disc differs from its own, with the name it gets.
void ReportJolietRenames(IsoImage* image);

struct JolietChild {
    IsoNode* node;
    std::string name;  // its name in the Joliet tree, in UTF-8
};

// The children of a staged folder that the Joliet tree holds, each with the name it gets there.
std::vector<JolietChild> JolietChildren(IsoDir* folder);
