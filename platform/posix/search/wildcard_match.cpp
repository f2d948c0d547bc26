#include "search/wildcard_match.h"

#include <vector>

#include "text/utf.h"

namespace {

// The pattern after translation into the old-style wildcards.
enum class Token { Literal, Star, DosStar, DosQuestion, DosDot };

struct PatternUnit {
    Token token;
    char16_t character;
};

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::vector<PatternUnit> TranslatePattern(const std::u16string& pattern) {
    std::vector<PatternUnit> units;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        if (c == u'*')
            units.push_back({next == u'.' ? Token::DosStar : Token::Star, c});
        else if (c == u'?')
            units.push_back({Token::DosQuestion, c});
        else if (c == u'.' && (next == 0 || next == u'*' || next == u'?'))
            units.push_back({Token::DosDot, c});
        else
            units.push_back({Token::Literal, FoldAscii(c)});
    }
    return units;
}

// Whether the pattern matches the whole name. The table is filled from the end of the pattern
// back to its start, one pattern unit at a time, keeping only the row of the unit after the
// current one: time is the pattern's length times the name's, and memory the name's, however many
// stars the pattern holds.
bool MatchUnits(const std::vector<PatternUnit>& pattern, const std::u16string& name) {
    const size_t length = name.size();
    const size_t lastDot = name.rfind(u'.');
    // after[n]: whether the rest of the pattern (past the current unit) matches name[n...].
    std::vector<char> after(length + 1, 0), here(length + 1, 0);
    after[length] = 1;  // the empty pattern matches the end of the name only
    for (size_t p = pattern.size(); p-- > 0;) {
        const PatternUnit& unit = pattern[p];
        for (size_t n = length + 1; n-- > 0;) {
            const bool atEnd = n == length;
            bool matches = false;
            switch (unit.token) {
            case Token::Star:
                matches = after[n] || (!atEnd && here[n + 1]);
                break;
            case Token::DosStar:
                // Any run of characters that does not take the name's last dot.
                matches = after[n] || (!atEnd && n != lastDot && here[n + 1]);
                break;
            case Token::DosQuestion:
                matches = atEnd || name[n] == u'.' ? after[n] : after[n + 1];
                break;
            case Token::DosDot:
                matches = atEnd ? after[n] : name[n] == u'.' && after[n + 1];
                break;
            case Token::Literal:
                matches = !atEnd && FoldAscii(name[n]) == unit.character && after[n + 1];
                break;
            }
            here[n] = matches ? 1 : 0;
        }
        after.swap(here);
    }
    return after[0] != 0;
}

}  // namespace

bool HasWildcard(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    std::u16string widePattern = Utf8ToUtf16(pattern.data(), pattern.size());
    std::u16string wideName = Utf8ToUtf16(name.data(), name.size());
    return MatchUnits(TranslatePattern(widePattern), wideName);
}
