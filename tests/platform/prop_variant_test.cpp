/*
 * Checks how PROPVARIANT values are initialised, copied and cleared, with the stress on ownership.
 * A copied string gets its own allocation and a copied interface pointer its own reference, so
 * source and copy must each be released once. Plain values own nothing and can simply be
 * overwritten.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <objbase.h>
#include <windows.h>

#include "counted_stream.h"

namespace {

// The caller owns the result. It comes from CoTaskMemAlloc because clearing a VT_LPWSTR value
// frees the string with the matching CoTaskMemFree. For "wide" that is (4 + 1) * 2 = 10 bytes.
LPWSTR WideTaskString(const char16_t* text) {
    size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    memcpy(copy, text, bytes);
    return copy;
}

}  // namespace

TEST(PropVariant, InitLeavesAnEmptyValue) {
    PROPVARIANT value;
    // Filling with a nonzero pattern first makes sure the zeros seen below were written by
    // PropVariantInit.
    memset(&value, 0xAB, sizeof value);
    PropVariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.hVal.QuadPart, 0);
}

TEST(PropVariant, CopiesOwnTheirStrings) {
    PROPVARIANT sources[3];
    for (PROPVARIANT& source : sources) PropVariantInit(&source);
    sources[0].vt = VT_BSTR;
    sources[0].bstrVal = SysAllocStringLen(u"Vol\0ume", 7);  // a BSTR may hold a zero unit
    sources[1].vt = VT_LPSTR;
    sources[1].pszVal = static_cast<LPSTR>(CoTaskMemAlloc(6));
    strcpy(sources[1].pszVal, "label");
    sources[2].vt = VT_LPWSTR;
    sources[2].pwszVal = WideTaskString(u"wide");

    // Left uninitialised because PropVariantCopy treats its destination as pure output and does
    // not release what was there.
    PROPVARIANT copies[3];
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PropVariantCopy(&copies[i], &sources[i]), S_OK);
    EXPECT_NE(copies[0].bstrVal, sources[0].bstrVal);
    EXPECT_EQ(SysStringLen(copies[0].bstrVal), 7u);
    // Compares by explicit length, since a comparison up to the terminator would end after "Vol".
    EXPECT_EQ(std::u16string(copies[0].bstrVal, 7), std::u16string(u"Vol\0ume", 7));
    EXPECT_NE(copies[1].pszVal, sources[1].pszVal);
    EXPECT_STREQ(copies[1].pszVal, "label");
    EXPECT_EQ(std::u16string(copies[2].pwszVal), u"wide");

    // Each side frees its own: under the sanitizers a shared pointer would show as a double free.
    EXPECT_EQ(FreePropVariantArray(3, sources), S_OK);
    EXPECT_EQ(sources[0].vt, VT_EMPTY);
    EXPECT_EQ(FreePropVariantArray(3, copies), S_OK);
}

TEST(PropVariant, InterfaceValuesHoldAReference) {
    CCountedStream stream;
    for (VARTYPE type : {VT_STREAM, VT_UNKNOWN}) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = type;
        // The interface pointers share storage in the union, so this assignment serves VT_UNKNOWN
        // as well.
        value.pStream = &stream;
        stream.AddRef();  // the variant's reference
        PROPVARIANT copy;
        ASSERT_EQ(PropVariantCopy(&copy, &value), S_OK);
        // One reference is the stream's own, one the variant's and one the copy's. The two clears
        // take it back to 1, so the stack object never reaches zero.
        EXPECT_EQ(stream.references(), 3);
        EXPECT_EQ(PropVariantClear(&copy), S_OK);
        EXPECT_EQ(PropVariantClear(&value), S_OK);
        EXPECT_EQ(stream.references(), 1) << "type " << type;
    }
}

TEST(PropVariant, PlainValuesAndNullPointersCopyAsTheyAre) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_I4;
    value.lVal = -7;
    PROPVARIANT copy;
    ASSERT_EQ(PropVariantCopy(&copy, &value), S_OK);
    EXPECT_EQ(copy.vt, VT_I4);
    EXPECT_EQ(copy.lVal, -7);
    // No clear is needed before reuse, as a VT_I4 value holds no resource.
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    ASSERT_EQ(PropVariantCopy(&copy, &value), S_OK);
    EXPECT_EQ(copy.bstrVal, nullptr);
    EXPECT_EQ(PropVariantClear(&copy), S_OK);
}

TEST(PropVariant, RefusesUnknownTypesAndMissingArguments) {
    const HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = 0x1003;  // a vector of VT_I4, which the platform does not handle
    PROPVARIANT copy;
    EXPECT_EQ(PropVariantCopy(&copy, &value), DISP_E_BADVARTYPE);
    EXPECT_EQ(PropVariantClear(&value), DISP_E_BADVARTYPE);
    EXPECT_EQ(value.vt, 0x1003);  // left alone rather than freed blindly
    EXPECT_EQ(PropVariantCopy(nullptr, &value), E_INVALIDARG);
    EXPECT_EQ(PropVariantClear(nullptr), S_OK);
    // A null array is an error only when the count says there are elements to free.
    EXPECT_EQ(FreePropVariantArray(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(FreePropVariantArray(0, nullptr), S_OK);
}
