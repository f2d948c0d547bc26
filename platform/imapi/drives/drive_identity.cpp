/*
 * Tidies the names a drive announces, puts device paths in order and tells recorders from readers.
 * The functions keep no state and work only on their arguments. Path order rests on splitting each
 * path into a stem and a trailing number.
 */
#include "platform/imapi/drives/drive_identity.h"

#include <cctype>
#include <cstring>

#include "platform/imapi/drives/profiles.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Splits "/dev/sr10" into "/dev/sr" and 10; a path without a trailing number has number -1.
void SplitTrailingNumber(const std::string& path, std::string* stem, long long* number) {
    size_t end = path.size();
    // The scan back stops after 18 digits, which keeps std::stoll within a long long; any earlier
    // digits stay in the stem.
    size_t start = end;
    while (start > 0 && IsDigit(path[start - 1]) && end - start < 18) --start;
    *stem = path.substr(0, start);
    *number = start == end ? -1 : std::stoll(path.substr(start));
}

}  // namespace

std::string TrimInquiryField(const char* field, size_t size) {
    // The field need not be NUL-terminated: the length stops at the first NUL or at size.
    size_t length = strnlen(field, size);
    size_t begin = 0;
    while (begin < length && IsBlank(field[begin])) ++begin;
    while (length > begin && IsBlank(field[length - 1])) --length;
    return std::string(field + begin, length - begin);
}

bool DevicePathBefore(const std::string& a, const std::string& b) {
    std::string stemA, stemB;
    long long numberA, numberB;
    SplitTrailingNumber(a, &stemA, &numberA);
    SplitTrailingNumber(b, &stemB, &numberB);
    if (stemA != stemB) return a < b;
    if (numberA != numberB) return numberA < numberB;
    // Reached when only leading zeros differ, as in sr01 and sr1; equal paths give false, as a
    // sort needs.
    return a < b;
}

bool IsRecorder(const WriteAbilities& abilities) {
    if (abilities.cdr || abilities.cdrw || abilities.dvdr || abilities.dvdram) return true;
    for (int profile : abilities.profiles) {
        ProfileKind kind = KindOfProfile(profile);
        if (kind == ProfileKind::kWriteOnce || IsRewritable(kind)) return true;
    }
    return false;
}
