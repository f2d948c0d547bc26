// The wildcard matcher on any pattern and name: no crash, no deep calls, and two facts of its rules
// that hold for every input (a name matches itself; "*" matches every name).
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/posix/search/wildcard_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = SplitAtZeros(data, size);
    const std::string& pattern = parts[0];
    const std::string name = parts.size() > 1 ? parts[1] : pattern;
    bool matches = MatchesWildcard(pattern, name);
    if (pattern == name && !matches) abort();
    if (!MatchesWildcard("*", name)) abort();
    HasWildcard(pattern);
    return 0;
}
