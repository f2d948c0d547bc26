// A stream that only counts its references, for tests of what holds and lets go of interfaces.
#pragma once

#include <objbase.h>
#include <windows.h>

#include "platform/com_object.h"
#include "support/stub_stream.h"

struct CCountedStream final : StubStream<ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>>> {
    CCountedStream() : StubStream(1) {}  // the test's own reference

    // Never deleted through Release: the test owns the object and reads the count at the end.
    void Released(LONG) override {}
};
