// An in-memory property bag: named values in PROPVARIANTs, as disc-mastering objects hand them out.
#pragma once

#include "objbase.h"

// A new, empty bag with one reference. Values written are copied in; values read are copies the
// caller owns (interface references added, strings duplicated).
HRESULT CreateMemoryPropertyStorage(IPropertyStorage** storage);
