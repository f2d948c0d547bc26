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

class Matcher {
public:
    Matcher(std::vector<PatternUnit> pattern, std::u16string name)
        : pattern_(std::move(pattern)), name_(std::move(name)),
          memo_((pattern_.size() + 1) * (name_.size() + 1), kUnknown) {
        lastDot_ = name_.rfind(u'.');
    }

    bool Matches() { return MatchFrom(0, 0); }

private:
    static constexpr signed char kUnknown = -1;

    bool MatchFrom(size_t p, size_t n) {
        signed char& known = memo_[p * (name_.size() + 1) + n];
        if (known == kUnknown) known = Compute(p, n) ? 1 : 0;
        return known == 1;
    }

    bool Compute(size_t p, size_t n) {
        bool atEnd = n == name_.size();
        if (p == pattern_.size()) return atEnd;
        const PatternUnit& unit = pattern_[p];
        switch (unit.token) {
        case Token::Star:
            return MatchFrom(p + 1, n) || (!atEnd && MatchFrom(p, n + 1));
        case Token::DosStar:
            // Any run of characters that does not take the name's last dot.
            return MatchFrom(p + 1, n) || (!atEnd && n != lastDot_ && MatchFrom(p, n + 1));
        case Token::DosQuestion:
            if (atEnd || name_[n] == u'.') return MatchFrom(p + 1, n);
            return MatchFrom(p + 1, n + 1);
        case Token::DosDot:
            if (atEnd) return MatchFrom(p + 1, n);
            return name_[n] == u'.' && MatchFrom(p + 1, n + 1);
        case Token::Literal:
            return !atEnd && FoldAscii(name_[n]) == unit.character && MatchFrom(p + 1, n + 1);
        }
        return false;
    }

    std::vector<PatternUnit> pattern_;
    std::u16string name_;
    std::vector<signed char> memo_;
    size_t lastDot_;
};

}  // namespace

bool HasWildcard(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    std::u16string widePattern = Utf8ToUtf16(pattern.data(), pattern.size());
    std::u16string wideName = Utf8ToUtf16(name.data(), name.size());
    return Matcher(TranslatePattern(widePattern), std::move(wideName)).Matches();
}
