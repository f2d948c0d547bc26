/*
 * Converts names between COM's UTF-16 and the file system's UTF-8, and joins, splits and tidies
 * paths purely as text, without asking the file system.
 */
#include "shell/path_text.h"

#include "text/utf.h"

namespace {

size_t WideLength(const OLECHAR* wide) {
    size_t length = 0;
    while (wide[length] != 0) ++length;
    return length;
}

}  // namespace

bool NarrowExactly(const OLECHAR* wide, std::string* narrow) {
    size_t length = WideLength(wide);
    std::string converted = Utf16ToUtf8(wide, length);
    bool valid = false;
    std::u16string back = Utf8ToUtf16(converted.data(), converted.size(), &valid);
    // The encoder turns an unpaired surrogate into U+FFFD, so only the trip back shows the loss.
    // `narrow` is left untouched on failure.
    if (!valid || back != std::u16string(wide, length)) return false;
    narrow->swap(converted);
    return true;
}

bool IsElementName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string LastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    // "/" gives itself, but "/a/" gives an empty string, since nothing follows its last slash.
    if (slash + 1 == path.size()) return path.size() == 1 ? path : std::string();
    return path.substr(slash + 1);
}

std::string TidyAbsolutePath(const std::string& path) {
    std::string tidy;
    for (char c : path) {
        if (c == '/' && !tidy.empty() && tidy.back() == '/') continue;
        tidy += c;
    }
    // The size test keeps the root: "//" has become "/" and must not end up empty.
    if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    return tidy;
}
