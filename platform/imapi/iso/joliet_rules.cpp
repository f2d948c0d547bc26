/*
 * Applies Joliet's limits to names, descriptors and labels, as functions that keep no state
 * between calls. For names, IsAcceptableJolietName refuses what cannot be staged, while JolietForm
 * predicts how an accepted one will be spelt. For labels, FitJolietLabel shortens the text, and
 * EncodeJolietLabel and DecodeJolietLabel convert between it and the descriptor's fixed field.
 */
#include "platform/imapi/iso/joliet_rules.h"

#include <cstring>

namespace {

constexpr uint8_t kSupplementaryDescriptor = 2;
constexpr size_t kEscapesOffset = 88;

}  // namespace

bool IsJolietReplaced(char16_t unit) {
    return unit < 0x20 || unit == u'*' || unit == u'/' || unit == u':' || unit == u';' || unit == u'?' ||
           unit == u'\\';
}

std::u16string JolietForm(std::u16string_view name) {
    std::u16string joliet(name.substr(0, kJolietNameUnits));
    for (char16_t& unit : joliet)
        if (IsJolietReplaced(unit)) unit = u'_';
    return joliet;
}

bool IsAcceptableJolietName(std::u16string_view name, std::string* why) {
    for (char16_t unit : name) {
        // The other characters that IsJolietReplaced lists are let through, since they only turn
        // into '_' on the disc.
        if (unit == u'/' || unit < 0x20) {
            *why = "name holds a character that a disc name cannot hold";
            return false;
        }
    }
    if (name.empty() || name == u"." || name == u"..") {
        *why = "not a usable name on a disc";
        return false;
    }
    // Counted in UTF-16 units, so a character outside the basic plane counts twice: 103 units
    // pass, 104 do not.
    if (name.size() > kJolietNameUnits) {
        *why = "name of " + std::to_string(name.size()) + " characters is longer than the " +
               std::to_string(kJolietNameUnits) + " a disc name can hold";
        return false;
    }
    return true;
}

std::u16string_view CutWhole(std::u16string_view text, size_t units) {
    if (text.size() <= units) return text;
    // With units 3, "ab" followed by a surrogate pair would end on the pair's first half, so only
    // "ab" is kept. The test for zero keeps the index from wrapping.
    if (units > 0 && IsLeadSurrogate(text[units - 1])) --units;
    return text.substr(0, units);
}

bool IsJolietDescriptor(const uint8_t* block) {
    if (block[0] != kSupplementaryDescriptor || memcmp(block + 1, "CD001", 5) != 0) return false;
    const uint8_t* escapes = block + kEscapesOffset;
    return escapes[0] == '%' && escapes[1] == '/' && (escapes[2] == '@' || escapes[2] == 'C' || escapes[2] == 'E');
}

std::string EncodeJolietLabel(std::u16string_view label) {
    std::string field;
    for (size_t i = 0; i < kJolietLabelUnits; ++i) {
        const char16_t unit = i < label.size() ? label[i] : u' ';
        // High byte first: 'A' (0x0041) is stored as 00 41.
        field += static_cast<char>(unit >> 8);
        field += static_cast<char>(unit & 0xFF);
    }
    return field;
}

std::u16string DecodeJolietLabel(const uint8_t* descriptor) {
    const uint8_t* field = descriptor + kVolumeIdentifierOffset;
    std::u16string label;
    for (size_t i = 0; i < kJolietLabelUnits; ++i)
        label.push_back(static_cast<char16_t>(field[2 * i] << 8 | field[2 * i + 1]));
    while (!label.empty() && (label.back() == u' ' || label.back() == 0)) label.pop_back();
    // Zero units were dropped from the end along with spaces, so a field padded either way gives
    // the same label.
    return label;
}

std::u16string FitJolietLabel(std::u16string_view label) {
    // The cut comes before the trim because it can leave a space at the end: fifteen letters, a
    // space and another word come out as the fifteen letters.
    label = CutWhole(label, kJolietLabelUnits);
    while (!label.empty() && label.back() == u' ') label.remove_suffix(1);
    return std::u16string(label);
}
