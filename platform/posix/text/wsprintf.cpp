// wsprintfA: the platform's small formatter. It knows integers, characters and strings (no floating
// point), and writes at most 1024 bytes, the terminating zero included; longer output is cut, never
// inside a UTF-8 character.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

constexpr size_t kOutputLimit = 1024;

struct FieldSpec {
    bool leftAlign = false;
    bool zeroPad = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
};

void AppendPadded(std::string* out, const std::string& text, const FieldSpec& field) {
    if (text.size() >= field.width) {
        *out += text;
        return;
    }
    size_t padding = field.width - text.size();
    if (field.leftAlign) {
        *out += text;
        out->append(padding, ' ');
    } else if (field.zeroPad) {
        // Zeros go between the sign and the digits.
        size_t signLength = !text.empty() && text[0] == '-' ? 1 : 0;
        out->append(text, 0, signLength);
        out->append(padding, '0');
        out->append(text, signLength, std::string::npos);
    } else {
        out->append(padding, ' ');
        *out += text;
    }
}

std::string FormatUnsigned(unsigned long long value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[32];
    size_t at = sizeof buffer;
    do {
        buffer[--at] = digits[value % base];
        value /= base;
    } while (value != 0);
    return std::string(buffer + at, sizeof buffer - at);
}

std::string FormatSigned(long long value) {
    if (value < 0) return "-" + FormatUnsigned(0ULL - static_cast<unsigned long long>(value), 10, false);
    return FormatUnsigned(static_cast<unsigned long long>(value), 10, false);
}

// Reads flags, width and precision after the '%'; returns the position of the size or type letter.
const char* ReadFieldSpec(const char* at, FieldSpec* field, va_list* arguments) {
    for (;; ++at) {
        if (*at == '-')
            field->leftAlign = true;
        else if (*at == '0')
            field->zeroPad = true;
        else
            break;
    }
    if (*at == '*') {
        int width = va_arg(*arguments, int);
        field->width = width > 0 ? static_cast<size_t>(width) : 0;
        ++at;
    }
    for (; *at >= '0' && *at <= '9'; ++at)
        field->width = std::min(field->width * 10 + static_cast<size_t>(*at - '0'), kOutputLimit);
    if (*at == '.') {
        field->hasPrecision = true;
        for (++at; *at >= '0' && *at <= '9'; ++at)
            field->precision = std::min(field->precision * 10 + static_cast<size_t>(*at - '0'), kOutputLimit);
    }
    // No field is wider than the output: a width of billions would only be padding that is cut.
    field->width = std::min(field->width, kOutputLimit);
    return at;
}

// Formats one conversion; returns the position after it.
const char* FormatConversion(const char* at, std::string* out, va_list* arguments) {
    FieldSpec field;
    at = ReadFieldSpec(at, &field, arguments);
    // 'l' and 'h' name 32-bit and 16-bit integers; "I64" a 64-bit one.
    bool wide64 = false;
    bool half = false;
    if (*at == 'l') {
        ++at;
    } else if (*at == 'h') {
        half = true;
        ++at;
    } else if (at[0] == 'I' && at[1] == '6' && at[2] == '4') {
        wide64 = true;
        at += 3;
    }
    switch (*at) {
    case 'd':
    case 'i': {
        long long value = wide64 ? va_arg(*arguments, long long) : va_arg(*arguments, int);
        if (half) value = static_cast<short>(value);
        AppendPadded(out, FormatSigned(value), field);
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        unsigned long long value =
            wide64 ? va_arg(*arguments, unsigned long long) : va_arg(*arguments, unsigned int);
        if (half) value = static_cast<unsigned short>(value);
        unsigned base = *at == 'u' ? 10 : 16;
        AppendPadded(out, FormatUnsigned(value, base, *at == 'X'), field);
        break;
    }
    case 'c': {
        char c = static_cast<char>(va_arg(*arguments, int));
        AppendPadded(out, std::string(1, c), field);
        break;
    }
    case 's': {
        const char* text = va_arg(*arguments, const char*);
        if (text == nullptr) text = "(null)";
        size_t length = field.hasPrecision ? strnlen(text, field.precision) : strlen(text);
        AppendPadded(out, std::string(text, length), field);
        break;
    }
    case '\0':
        return at;
    default:  // '%' and unknown letters print as themselves
        *out += *at;
        break;
    }
    return at + 1;
}

// Cuts at the limit, backing off so that a UTF-8 sequence is dropped whole.
void CutToLimit(std::string* text) {
    if (text->size() < kOutputLimit) return;
    size_t length = kOutputLimit - 1;
    while (length > 0 && (static_cast<unsigned char>((*text)[length]) & 0xC0) == 0x80) --length;
    text->resize(length);
}

}  // namespace

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (buffer == nullptr || format == nullptr) return 0;
    va_list arguments;
    va_start(arguments, format);
    std::string out;
    for (const char* at = format; *at != '\0' && out.size() < kOutputLimit;) {
        if (*at != '%') {
            out += *at++;
            continue;
        }
        at = FormatConversion(at + 1, &out, &arguments);
    }
    va_end(arguments);
    CutToLimit(&out);
    memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return static_cast<int>(out.size());
}
