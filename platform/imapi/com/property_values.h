// Reading and writing single named values in a property bag.
#pragma once

#include <functional>
#include <string>

#include <objbase.h>

HRESULT WriteNamedValue(IPropertyStorage* bag, const OLECHAR* name, const PROPVARIANT& value);
// The value stored under name (VT_EMPTY when there is none); the caller clears it.
HRESULT ReadNamedValue(IPropertyStorage* bag, const OLECHAR* name, PROPVARIANT* value);

HRESULT WriteLong(IPropertyStorage* bag, const OLECHAR* name, LONG value);
HRESULT WriteByte(IPropertyStorage* bag, const OLECHAR* name, BYTE value);
HRESULT WriteBool(IPropertyStorage* bag, const OLECHAR* name, bool value);
HRESULT WriteText(IPropertyStorage* bag, const OLECHAR* name, const std::u16string& value);
HRESULT WriteStream(IPropertyStorage* bag, const OLECHAR* name, IStream* value);

// Hands out a new in-memory bag that `fill` has written; when filling fails the bag is dropped and
// nothing is handed out.
HRESULT CreateFilledBag(const std::function<HRESULT(IPropertyStorage*)>& fill, IPropertyStorage** bag);

// Integer-like values of any width and sign as a number; false for other types.
bool IntegerOf(const PROPVARIANT& value, long long* number);
