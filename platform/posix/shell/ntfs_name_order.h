// The order in which NTFS keeps the names of a folder: UTF-16 code units compared after each is
// mapped to upper case, so listings come out the same on every run whatever readdir's order.
#pragma once

#include <string>
#include <string_view>

// True when `a` sorts before `b`. Names that differ only in case (possible on a case-sensitive file
// system, never on NTFS) are ordered by their raw code units, so the order stays total and stable.
bool PrecedesInNtfsOrder(std::u16string_view a, std::u16string_view b);
