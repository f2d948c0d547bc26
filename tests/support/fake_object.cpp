/*
 * Gives the fakes one path for a recorded call, and turns wide strings and property values into
 * short log text.
 */
#include "support/fake_object.h"

#include <windows.h>

HRESULT FakeObject::Call(const std::string& method, const std::string& arguments) {
    Log(name_ + "." + method + "(" + arguments + ")");
    auto hook = hooks.find(method);
    if (hook != hooks.end() && hook->second) hook->second();
    // Looked up after the hook, so a hook can still change the answer to the call that ran it.
    auto result = results.find(method);
    return result == results.end() ? S_OK : result->second;
}

std::string NarrowForLog(const WCHAR* text) {
    if (text == nullptr) return "(null)";
    std::string narrow;
    // Each non-ASCII UTF-16 unit becomes one '?', so a surrogate pair gives two.
    for (; *text; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

std::string DescribeValue(const PROPVARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY: return "EMPTY";
        case VT_I4: return "I4:" + std::to_string(value.lVal);
        case VT_UI1: return "UI1:" + std::to_string(value.bVal);
        // VARIANT_TRUE is -1, so true reads "BOOL:-1".
        case VT_BOOL: return "BOOL:" + std::to_string(value.boolVal);
        case VT_BSTR: return "BSTR:" + NarrowForLog(value.bstrVal);
        case VT_STREAM: return "STREAM";
        case VT_UNKNOWN: return "UNKNOWN";
        default: return "VT" + std::to_string(value.vt);
    }
}
