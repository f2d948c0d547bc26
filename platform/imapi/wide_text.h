// Text conversions at the COM boundary of the engine.
#pragma once

#include <string>

#include <objbase.h>

std::string NarrowFromWide(const OLECHAR* text);
std::u16string WideFromNarrow(const std::string& text);
// A new BSTR holding the UTF-16 form of text (nullptr when out of memory).
BSTR AllocBstr(const std::string& text);
