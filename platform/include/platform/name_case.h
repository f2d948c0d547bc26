// Names as NTFS and Windows readers compare them: each UTF-16 unit mapped to upper case by its
// simple Unicode mapping, so that two names equal in this form are one name to such a reader.
#pragma once

#include <string>
#include <string_view>

std::u16string UpcasedName(std::u16string_view name);
