// The banner, with the version read from the program's own version resource, and the usage text.
#include "frontend/console_texts.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace {

struct BannerVersion {
    int numbers[4] = {1, 0, 0, 0};
};

// The program's own path; one longer than MAX_PATH is read with a larger buffer so that the
// banner still finds the program's version.
std::string OwnExecutablePath() {
    std::vector<char> path(MAX_PATH);
    while (GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())) == 0) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 65536) return std::string();
        path.resize(path.size() * 2);
    }
    return path.data();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d": blanks, an optional sign, digits (held at the int range). False when no digit follows.
bool ReadNumber(const char** text, int* number) {
    const char* at = *text;
    while (IsBlank(*at)) ++at;
    bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    if (*at < '0' || *at > '9') return false;
    long long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value > 2147483648LL) value = 2147483648LL;
    }
    value = negative ? -value : value;
    *number = static_cast<int>(value > 2147483647LL ? 2147483647LL : value);
    *text = at;
    return true;
}

// Reads the text as "%d, %d, %d, %d" does: the parse stops where the text stops fitting, and the
// numbers it does not reach keep their defaults. The comma must follow a number at once; the blank
// after it in the format stands for any white space, none included, which the next number skips.
void ParseFileVersion(const char* text, BannerVersion* version) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*text != ',') return;
            ++text;
        }
        if (!ReadNumber(&text, &version->numbers[i])) return;
    }
}

BannerVersion ReadBannerVersion() {
    BannerVersion version;
    std::string path = OwnExecutablePath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return version;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return version;
    LPVOID value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length) &&
        value != nullptr && length > 0)
        ParseFileVersion(static_cast<const char*>(value), &version);
    return version;
}

}  // namespace

void PrintBanner() {
    BannerVersion version = ReadBannerVersion();
    ConsolePrintf("Command-line CD Recording utility for Windows XP and Windows Server 2003 \n");
    // The third number is read but not shown.
    ConsolePrintf("Version %d.%02d.%02d\n", version.numbers[0], version.numbers[1], version.numbers[3]);
    ConsolePrintf("\n");
}

int PrintUsage() {
    ConsolePrintf("Usage:\tQuarrend [options] <filespec> [<filespec>]... \n");
    ConsolePrintf("options:\n");
    ConsolePrintf("\t-e[rase] - Erase disk before writing (quick)\n");
    ConsolePrintf("\t-f[ullerase] - Erase disk before writing (full)\n");
    ConsolePrintf("\t-r[ecorder]:<letter> - Use recorder <letter>\n");
    ConsolePrintf("\t-v[erbose] - Produce more output\n");
    ConsolePrintf("\t-eject - Eject disk after writing\n");
    ConsolePrintf("\t-i[mage]:<filespec> - Make disk bootable using image <filespec>. <filespec> should be an "
                  "image of a bootable floppy\n");
    ConsolePrintf("Example:\n\tQuarrend -r:e -i:bootflpW98.img C:\\Data\\*.* \n\n");
    return 0;
}
