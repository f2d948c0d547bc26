// wsprintfA with any format: the output never passes its 1024 bytes, whatever widths, precisions
// and conversions the format holds. Every argument is a pointer to one short string, which serves
// each conversion the formatter knows (numbers read its low bits).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string format(reinterpret_cast<const char*>(data), size);
    format = format.c_str();  // up to the first zero byte
    size_t conversions = 0;
    for (char c : format) conversions += c == '%';
    if (conversions > 16) return 0;  // each may take two arguments: a width and a value
    static const char kText[] = "text";
    const char* a = kText;
    std::unique_ptr<char[]> buffer(new char[1024]);
    int length = wsprintfA(buffer.get(), format.c_str(), a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a,
                           a, a, a, a, a, a, a, a, a, a, a, a);
    if (length < 0 || length >= 1024 || strlen(buffer.get()) != static_cast<size_t>(length)) abort();
    return 0;
}
