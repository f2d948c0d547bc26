/*
 * Keeps a process-wide list of skipped paths and trades each path for a number that can later be
 * turned into one diagnostic. Registering and reporting share the list under one mutex. Entries
 * are never removed, so a token stays a valid index.
 */
#include "shell/skipped_entries.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/diagnostics.h"
#include "shell/path_text.h"

namespace {

struct SkippedEntry {
    std::string path;
    std::string reason;
    bool reported = false;
};

std::mutex entriesMutex;
std::vector<SkippedEntry> entries;  // token n is entries[n - 1]
std::unordered_map<std::string, DWORD> tokens;

}  // namespace

DWORD RegisterSkippedEntry(const std::string& path, const std::string& reason) {
    std::lock_guard<std::mutex> lock(entriesMutex);
    auto found = tokens.find(path);
    if (found != tokens.end()) {
        // The newest reason wins, but `reported` stays set, so a path already reported remains
        // silent.
        entries[found->second - 1].reason = reason;
        return found->second;
    }
    entries.push_back({path, reason});
    const DWORD token = static_cast<DWORD>(entries.size());
    tokens.emplace(path, token);
    return token;
}

void ReportSkippedEntry(DWORD token) {
    std::string path, reason;
    {
        std::lock_guard<std::mutex> lock(entriesMutex);
        if (token == 0 || token > entries.size() || entries[token - 1].reported) return;
        entries[token - 1].reported = true;
        path = entries[token - 1].path;
        reason = entries[token - 1].reason;
    }
    // Works on copies after the lock is released, so the diagnostic code never runs under the
    // mutex.
    ReportDiagnostic(PrintableName(path), reason + "; skipped");
}
