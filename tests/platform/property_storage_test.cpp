/*
 * Exercises an in-memory property storage through IPropertyStorage: values go in by name or by id
 * and come back as copies. Each test gets a fresh bag from the fixture, which at the end expects
 * the last Release to answer 0, so a reference left over by a test makes that test fail. Small
 * helpers build the specs and values, and the fixture wraps the calls that handle a single
 * property. The tests move from plain round trips to the rules for names and ids, then to
 * ownership, refused writes, deletion and the methods that answer E_NOTIMPL.
 */
#include <gtest/gtest.h>

#include <string>

#include <objbase.h>
#include <windows.h>

#include "counted_stream.h"
#include "platform/property_storage.h"

namespace {

// The spec only borrows the pointer, so the name must outlive every call that uses the spec.
// LPOLESTR is not const, hence the cast.
PROPSPEC Named(const char16_t* name) {
    PROPSPEC spec;
    spec.ulKind = PRSPEC_LPWSTR;
    spec.lpwstr = const_cast<LPOLESTR>(name);
    return spec;
}

PROPSPEC Numbered(PROPID id) {
    PROPSPEC spec;
    spec.ulKind = PRSPEC_PROPID;
    spec.propid = id;
    return spec;
}

// A VT_I4 value owns no memory, so results of this helper can be passed as temporaries and never
// need clearing.
PROPVARIANT Long(LONG number) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

class PropertyBag : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMemoryPropertyStorage(&bag), S_OK); }
    // The check for null serves tests that release the bag themselves and then set the pointer to
    // null. In the other tests the count must drop from 1 to 0 here.
    void TearDown() override {
        if (bag) {
            EXPECT_EQ(bag->Release(), 0u);
        }
    }

    // New names take ids from firstNewId upwards. The default is 2 because a new name with 0 or 1
    // is refused, as RefusedWritesChangeNothing shows.
    HRESULT Write(const char16_t* name, const PROPVARIANT& value, PROPID firstNewId = 2) {
        PROPSPEC spec = Named(name);
        return bag->WriteMultiple(1, &spec, &value, firstNewId);
    }

    // Reads one value by name; the caller clears it.
    PROPVARIANT Read(const char16_t* name, HRESULT* result = nullptr) {
        PROPSPEC spec = Named(name);
        // Left uninitialized on purpose of the call: ReadMultiple overwrites the whole value, and
        // a name that is not found comes back as VT_EMPTY.
        PROPVARIANT value;
        HRESULT hr = bag->ReadMultiple(1, &spec, &value);
        if (result) *result = hr;
        return value;
    }

    IPropertyStorage* bag = nullptr;
};

}  // namespace

TEST_F(PropertyBag, ValuesRoundTripByName) {
    PROPVARIANT label;
    PropVariantInit(&label);
    label.vt = VT_BSTR;
    label.bstrVal = SysAllocString(u"DATA");
    PROPVARIANT flag;
    PropVariantInit(&flag);
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    PROPSPEC specs[3] = {Named(u"VolumeName"), Named(u"PlaceBootImageOnDisc"), Named(u"WriteSpeed")};
    PROPVARIANT values[3] = {label, flag, Long(16)};
    ASSERT_EQ(bag->WriteMultiple(3, specs, values, 2), S_OK);
    PropVariantClear(&label);  // the bag holds its own copy

    PROPVARIANT read[3];
    ASSERT_EQ(bag->ReadMultiple(3, specs, read), S_OK);
    EXPECT_EQ(read[0].vt, VT_BSTR);
    EXPECT_EQ(std::u16string(read[0].bstrVal), u"DATA");
    EXPECT_EQ(read[1].vt, VT_BOOL);
    EXPECT_EQ(read[1].boolVal, VARIANT_TRUE);
    EXPECT_EQ(read[2].vt, VT_I4);
    EXPECT_EQ(read[2].lVal, 16);
    // Frees the copies made by the read, here the BSTR in read[0]; the other two own nothing.
    FreePropVariantArray(3, read);
}

TEST_F(PropertyBag, MissingNamesReadAsEmpty) {
    ASSERT_EQ(Write(u"WriteSpeed", Long(8)), S_OK);
    struct Case {
        std::u16string first, second;
        HRESULT result;
    } cases[] = {
        {u"Absent", u"AlsoAbsent", S_FALSE},  // none found
        {u"Absent", u"WriteSpeed", S_OK},     // one of two found
    };
    // The first name is absent in both cases, so the checks on values[0] hold for each. One hit
    // among the names is enough for S_OK; S_FALSE means that none was found.
    for (const Case& c : cases) {
        PROPSPEC specs[2] = {Named(c.first.c_str()), Named(c.second.c_str())};
        PROPVARIANT values[2];
        values[0] = Long(99);  // stale content must not survive the read
        values[1] = Long(99);
        EXPECT_EQ(bag->ReadMultiple(2, specs, values), c.result);
        EXPECT_EQ(values[0].vt, VT_EMPTY);
        EXPECT_EQ(values[0].lVal, 0);
        FreePropVariantArray(2, values);
    }
    // Asking for nothing finds nothing, so the answer is S_FALSE, and null arrays are accepted
    // with a count of 0.
    EXPECT_EQ(bag->ReadMultiple(0, nullptr, nullptr), S_FALSE);
}

TEST_F(PropertyBag, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
    ASSERT_EQ(Write(u"VolumeName", Long(1)), S_OK);
    ASSERT_EQ(Write(u"VOLUMENAME", Long(2)), S_OK);  // the same property
    HRESULT hr;
    PROPVARIANT value = Read(u"volumename", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(value.lVal, 2);
    // Had the second spelling made a property of its own, it would have taken id 3 and names[1]
    // would not be null. Both writes went to id 2.
    PROPID ids[2] = {2, 3};
    LPOLESTR names[2];
    ASSERT_EQ(bag->ReadPropertyNames(2, ids, names), S_OK);
    EXPECT_EQ(std::u16string(names[0]), u"VolumeName");
    EXPECT_EQ(names[1], nullptr);  // only one property exists
    CoTaskMemFree(names[0]);
    // Letters beyond ASCII are compared exactly.
    ASSERT_EQ(Write(u"\u00C9tiquette", Long(3)), S_OK);
    // U+00C9 and U+00E9 are the capital and small form of one letter, yet they count as different
    // names. The empty result needs no clearing.
    Read(u"\u00E9tiquette", &hr);
    EXPECT_EQ(hr, S_FALSE);
}

TEST_F(PropertyBag, NewNamesTakeFreeIdsFromTheFirstNewId) {
    PROPSPEC byId = Numbered(5);
    PROPVARIANT five = Long(5);
    ASSERT_EQ(bag->WriteMultiple(1, &byId, &five, 2), S_OK);
    ASSERT_EQ(Write(u"A", Long(10), 4), S_OK);  // gets 4
    ASSERT_EQ(Write(u"B", Long(11), 4), S_OK);  // 4 and 5 are taken: gets 6
    PROPSPEC specs[3] = {Numbered(4), Numbered(5), Numbered(6)};
    PROPVARIANT values[3];
    ASSERT_EQ(bag->ReadMultiple(3, specs, values), S_OK);
    EXPECT_EQ(values[0].lVal, 10);
    // Still 5, so naming B did not overwrite the property that was known only by its id.
    EXPECT_EQ(values[1].lVal, 5);
    EXPECT_EQ(values[2].lVal, 11);
    PROPID ids[2] = {5, 6};
    LPOLESTR names[2];
    ASSERT_EQ(bag->ReadPropertyNames(2, ids, names), S_OK);
    EXPECT_EQ(names[0], nullptr);  // known by id only
    EXPECT_EQ(std::u16string(names[1]), u"B");
    CoTaskMemFree(names[1]);
}

TEST_F(PropertyBag, ReadsAreCopiesTheCallerOwns) {
    PROPVARIANT label;
    PropVariantInit(&label);
    label.vt = VT_BSTR;
    label.bstrVal = SysAllocString(u"FIRST");
    ASSERT_EQ(Write(u"VolumeName", label), S_OK);
    label.bstrVal[0] = u'X';  // the caller's value stays the caller's
    PROPVARIANT first = Read(u"VolumeName");
    EXPECT_EQ(std::u16string(first.bstrVal), u"FIRST");
    // Changing the returned string must not reach the bag either, which the second read proves.
    first.bstrVal[0] = u'Y';
    PropVariantClear(&first);
    PROPVARIANT second = Read(u"VolumeName");
    EXPECT_EQ(std::u16string(second.bstrVal), u"FIRST");
    PropVariantClear(&second);
    PropVariantClear(&label);
}

TEST_F(PropertyBag, StreamValuesAreHeldByReference) {
    // The stream lives on the stack and starts with one reference, the test's own. The count then
    // goes to 2 with the write, 3 with the read, 2 after the clear and 1 once the value is
    // replaced.
    CCountedStream stream;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_STREAM;
    value.pStream = &stream;
    ASSERT_EQ(Write(u"BootImage", value), S_OK);
    EXPECT_EQ(stream.references(), 2);
    PROPVARIANT read = Read(u"BootImage");
    EXPECT_EQ(read.vt, VT_STREAM);
    EXPECT_EQ(read.pStream, &stream);
    EXPECT_EQ(stream.references(), 3);
    PropVariantClear(&read);
    ASSERT_EQ(Write(u"BootImage", Long(0)), S_OK);  // replacing the value lets go of the stream
    EXPECT_EQ(stream.references(), 1);
    ASSERT_EQ(Write(u"BootImage", value), S_OK);
    // The bag has to end inside the test: the stream is destroyed when the body returns, before
    // TearDown runs, and its count can only be checked while it exists. Setting the pointer to
    // null keeps TearDown from releasing the bag twice.
    EXPECT_EQ(bag->Release(), 0u);  // so does the bag's end
    bag = nullptr;
    EXPECT_EQ(stream.references(), 1);
}

TEST_F(PropertyBag, RefusedWritesChangeNothing) {
    PROPVARIANT number = Long(1);
    PROPVARIANT vector = Long(1);
    // Only the type tag changes; the variant still owns nothing, so it can be copied into the
    // table freely.
    vector.vt = 0x1003;
    struct Case {
        const char* what;
        PROPSPEC spec;
        PROPVARIANT value;
        PROPID firstNewId;
        HRESULT result;
    } cases[] = {
        {"first new id 0", Named(u"New"), number, 0, STG_E_INVALIDPARAMETER},
        {"first new id 1", Named(u"New"), number, 1, STG_E_INVALIDPARAMETER},
        {"first new id reserved", Named(u"New"), number, 0x80000000u, STG_E_INVALIDPARAMETER},
        {"dictionary id", Numbered(0), number, 2, STG_E_INVALIDPARAMETER},
        {"code page id", Numbered(1), number, 2, STG_E_INVALIDPARAMETER},
        {"empty name", Named(u""), number, 2, STG_E_INVALIDNAME},
        {"null name", Named(nullptr), number, 2, STG_E_INVALIDPOINTER},
        {"unknown kind", {7, {0}}, number, 2, STG_E_INVALIDPARAMETER},
        {"unknown type", Named(u"New"), vector, 2, MakeHResult(0x80020008u)},
    };
    // The valid property comes first, so a bag that stored items one by one before checking the
    // rest would leave "Valid" behind. The read by that name must therefore find nothing after
    // each refused call.
    for (const Case& c : cases) {
        // A valid write in the same call must not land either.
        PROPSPEC specs[2] = {Named(u"Valid"), c.spec};
        PROPVARIANT values[2] = {number, c.value};
        EXPECT_EQ(bag->WriteMultiple(2, specs, values, c.firstNewId), c.result) << c.what;
        HRESULT hr;
        Read(u"Valid", &hr);
        EXPECT_EQ(hr, S_FALSE) << c.what;
    }
    // An existing name may be rewritten whatever the first new id.
    ASSERT_EQ(Write(u"Valid", number), S_OK);
    // The same first new id 0 is refused for a new name above. Here the name already has an id, so
    // no new one is taken.
    EXPECT_EQ(Write(u"Valid", Long(2), 0), S_OK);
}

TEST_F(PropertyBag, DeletesByNameOrId) {
    ASSERT_EQ(Write(u"A", Long(1)), S_OK);
    ASSERT_EQ(Write(u"B", Long(2)), S_OK);  // id 3
    // The small "a" finds the property written as "A", and a name that does not exist does not
    // turn the result into a failure.
    PROPSPEC specs[3] = {Named(u"a"), Numbered(3), Named(u"Absent")};
    ASSERT_EQ(bag->DeleteMultiple(3, specs), S_OK);
    PROPVARIANT values[2];
    // Reads only the first two specs; S_FALSE means that both properties are gone.
    EXPECT_EQ(bag->ReadMultiple(2, specs, values), S_FALSE);
}

TEST_F(PropertyBag, AnswersOnlyItsInterfacesAndLeavesTheRestUnimplemented) {
    // A pointer that is not null and is never followed: it shows that a failed QueryInterface sets
    // the output to null.
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(bag->QueryInterface(IID_IStream, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(bag->QueryInterface(IID_IUnknown, &object), S_OK);
    // The successful query added a reference; releasing it leaves 1, the fixture's own, which
    // TearDown counts on.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);
    PROPID id = 2;
    LPOLESTR name = nullptr;
    EXPECT_EQ(bag->WritePropertyNames(1, &id, &name), E_NOTIMPL);
    EXPECT_EQ(bag->DeletePropertyNames(1, &id), E_NOTIMPL);
    IEnumSTATPROPSTG* enumerator = reinterpret_cast<IEnumSTATPROPSTG*>(0x1234);
    EXPECT_EQ(bag->Enum(&enumerator), E_NOTIMPL);
    EXPECT_EQ(enumerator, nullptr);
    EXPECT_EQ(bag->SetTimes(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(bag->SetClass(IID_IUnknown), E_NOTIMPL);
    EXPECT_EQ(bag->Stat(nullptr), E_NOTIMPL);
    EXPECT_EQ(bag->Commit(0), S_OK);
    EXPECT_EQ(CreateMemoryPropertyStorage(nullptr), E_POINTER);
}
