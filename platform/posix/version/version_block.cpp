#include "version/version_block.h"

#include <cstring>

#include <windows.h>

#include "platform/version_resource.h"

namespace {

// A block larger than this is not a version resource but a stray marker.
constexpr size_t kLargestPairs = 64 * 1024;

std::string BlockOpening() {
    // Put together here so that this reader's own constant never reads as a block.
    return std::string(VERSION_RESOURCE_MARKER) + VERSION_RESOURCE_FORMAT;
}

// The length of the pairs starting at `at` through the ending empty path, or 0 when they do not
// end well inside `limit` bytes.
size_t MeasurePairs(const char* at, size_t limit) {
    size_t used = 0;
    for (int field = 0;; field ^= 1) {
        const void* end = memchr(at + used, '\0', limit - used);
        if (end == nullptr) return 0;
        size_t length = static_cast<size_t>(static_cast<const char*>(end) - (at + used));
        used += length + 1;
        if (field == 0 && length == 0) return used;  // the empty path that ends the block
        if (used >= limit) return 0;
    }
}

const char* SkipSeparators(const char* path) {
    while (*path == '\\') ++path;
    return path;
}

}  // namespace

bool ExtractVersionPairs(const char* image, size_t size, std::string* pairs) {
    const std::string opening = BlockOpening();
    const char* end = image + size;
    for (const char* at = image; at < end;) {
        const void* found = memmem(at, static_cast<size_t>(end - at), opening.data(), opening.size());
        if (found == nullptr) return false;
        const char* start = static_cast<const char*>(found) + opening.size();
        size_t limit = static_cast<size_t>(end - start);
        size_t length = MeasurePairs(start, limit < kLargestPairs ? limit : kLargestPairs);
        if (length != 0) {
            pairs->assign(start, length);
            return true;
        }
        at = static_cast<const char*>(found) + 1;
    }
    return false;
}

bool FindVersionValue(const void* block, const char* query, const char** value, uint32_t* length) {
    uint32_t size;
    memcpy(&size, block, sizeof size);
    const char* at = static_cast<const char*>(block) + sizeof size;
    const char* end = static_cast<const char*>(block) + size;
    const char* wanted = SkipSeparators(query);
    while (at < end) {
        const char* pathEnd = static_cast<const char*>(memchr(at, '\0', static_cast<size_t>(end - at)));
        if (pathEnd == nullptr || pathEnd == at || pathEnd + 1 >= end) return false;
        const char* text = pathEnd + 1;
        const char* textEnd = static_cast<const char*>(memchr(text, '\0', static_cast<size_t>(end - text)));
        if (textEnd == nullptr) return false;
        if (lstrcmpiA(SkipSeparators(at), wanted) == 0) {
            *value = text;
            *length = static_cast<uint32_t>(textEnd - text) + 1;
            return true;
        }
        at = textEnd + 1;
    }
    return false;
}
