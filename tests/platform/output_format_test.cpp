// The console's and the diagnostic channel's text, which both systems' builds share: text of any
// length formatted whole (the stack buffer's edge included), and a diagnostic that stays one line.
#include <cstdarg>
#include <string>

#include <gtest/gtest.h>

#include "platform/output_format.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatText(format, arguments);
    va_end(arguments);
    return text;
}

TEST(OutputFormat, FormatsTextOfAnyLengthWhole) {
    for (size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 100000u}) {
        const std::string word(length, 'w');
        EXPECT_EQ("<" + word + "|42>", Format("<%s|%d>", word.c_str(), 42)) << length;
    }
    // A NUL among the arguments stays in the text, as the format produced it.
    EXPECT_EQ(std::string("a\0b", 3), Format("a%cb", '\0'));
}

TEST(OutputFormat, ADiagnosticIsOneLine) {
    struct Case {
        const char* what;
        const char* reason;
        const char* line;
    } cases[] = {
        {"cannot read /a/b", "No such file or directory", "prog: cannot read /a/b: No such file or directory\n"},
        {"nothing to add", "", "prog: nothing to add\n"},
        {"cannot read /a\nb\r", "line\nbreak", "prog: cannot read /a b : line break\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, DiagnosticLine("prog", c.what, c.reason)) << c.what;
}

}  // namespace
