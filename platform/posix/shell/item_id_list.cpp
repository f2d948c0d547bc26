/*
 * Packs a path into a one-item identifier list and reads it back, the reader accepting only the
 * layout that the writer produces.
 */
#include "shell/item_id_list.h"

#include <cstring>

namespace {

const char kTag[4] = {'Q', 'P', 'T', 'H'};
const size_t kHeader = sizeof(USHORT) + sizeof kTag;

}  // namespace

LPITEMIDLIST MakePathIdList(const std::string& path) {
    size_t itemSize = kHeader + path.size() + 1;
    if (itemSize > 0xFFFF) return nullptr;
    // The closing USHORT is not counted in cb: for "/a", itemSize is 6 + 2 + 1 = 9 and 11 bytes
    // are allocated.
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemSize + sizeof(USHORT)));
    if (bytes == nullptr) return nullptr;
    USHORT cb = static_cast<USHORT>(itemSize);
    memcpy(bytes, &cb, sizeof cb);
    memcpy(bytes + sizeof cb, kTag, sizeof kTag);
    memcpy(bytes + kHeader, path.c_str(), path.size() + 1);
    USHORT end = 0;
    memcpy(bytes + itemSize, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

bool ReadPathIdList(LPCITEMIDLIST list, std::string* path) {
    if (list == nullptr) return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(list);
    USHORT cb;
    memcpy(&cb, bytes, sizeof cb);
    if (cb <= kHeader || memcmp(bytes + sizeof cb, kTag, sizeof kTag) != 0) return false;
    const char* text = reinterpret_cast<const char*>(bytes + kHeader);
    size_t length = cb - kHeader;
    // cb > kHeader makes length at least 1. The final zero is checked first because it bounds
    // strlen, which then rules out a zero inside the path.
    if (text[length - 1] != '\0' || strlen(text) != length - 1) return false;
    USHORT next;
    memcpy(&next, bytes + cb, sizeof next);
    if (next != 0) return false;
    path->assign(text, length - 1);
    return true;
}
