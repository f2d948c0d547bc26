// The order in which NTFS keeps the names of a folder: UTF-16 code units compared after each is
// mapped to upper case, so listings come out the same on every run whatever readdir's order.
#pragma once

#include <string>
#include <string_view>

// Below zero, zero or above as the names' units upper-cased (the shorter name first where one
// begins the other) order `a` against `b`. Names equal by it (such as abc and ABC) sort next to each
// other, apart only by the tie-break below.
int CompareNtfsKeys(std::u16string_view a, std::u16string_view b);

// True when `a` sorts before `b`. Names that differ only in case (possible on a case-sensitive file
// system, never on NTFS) are ordered by their raw code units, so the order stays total and stable.
bool PrecedesInNtfsOrder(std::u16string_view a, std::u16string_view b);
