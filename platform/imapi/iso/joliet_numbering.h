// The names the children of one folder get in the Joliet tree, worked out from their own names
// alone (UTF-16, as Joliet holds them).
//
// Joliet readers match names without case (Windows; Linux mounted without Rock Ridge), and libisofs
// writes characters Joliet cannot hold as '_': "A.txt" and "a.txt", or "a*b.txt" and "a?b.txt", are
// one name to such a reader, which would give the first one's bytes for both. The first in the
// order of Joliet names keeps its name (a name Joliet holds unchanged before one that had
// characters replaced); each later one is numbered: the first number from 1 up whose name no entry
// of the folder has, in any case ("a.txt" beside "a1.txt"..."a9.txt" becomes "a10.txt"). Names are
// compared as Windows compares them: each UTF-16 unit upper-cased by its simple mapping, so "ß" and
// "SS" differ, and so do letters outside the basic plane.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct JolietEntry {
    std::u16string name;  // the element's own name
    bool folder = false;
};

struct JolietNaming {
    std::u16string name;    // its name in the Joliet tree
    int metWith = -1;       // when numbered: the entry whose name it would have shared
    bool caseOnly = false;  // when numbered: the two names differ in Joliet, but only in case
};

// One naming per entry, in the order of `entries`.
std::vector<JolietNaming> NameJolietFolder(const std::vector<JolietEntry>& entries);

// `joliet` with `number` after its base: the base is shortened, never the extension (after the last
// dot of a file's name, unless that dot comes first) nor a surrogate pair, so that the whole stays
// within Joliet's length.
std::u16string NumberedJolietName(std::u16string_view joliet, bool folder, unsigned number);
