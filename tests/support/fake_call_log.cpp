/*
 * Appends each entry as one line to a temporary file and answers queries by reading that file
 * again from the start. A forked child inherits the open descriptor, so its entries show up in the
 * parent's next query. The file is removed when the log object is destroyed.
 */
#include "support/fake_call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

FakeCallLog::FakeCallLog() {
    char pattern[] = "/tmp/fake-calls-XXXXXX";
    int created = mkstemp(pattern);
    if (created < 0) abort();
    close(created);
    path_ = pattern;
    // O_APPEND moves each write to the current end of the file, so parent and child do not
    // overwrite one another's entries.
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND);
    if (fd_ < 0) abort();
}

FakeCallLog::~FakeCallLog() {
    close(fd_);
    unlink(path_.c_str());
}

// One appending write per entry, so that entries from a child and from threads never interleave
// within a line.
void FakeCallLog::Add(const std::string& entry) {
    std::string line = entry + "\n";
    ssize_t ignored = write(fd_, line.data(), line.size());
    (void)ignored;
}

std::vector<std::string> FakeCallLog::Entries() const {
    std::vector<std::string> entries;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) entries.push_back(line);
    return entries;
}

std::vector<std::string> FakeCallLog::EntriesStartingWith(const std::string& prefix) const {
    std::vector<std::string> matching;
    // An entry shorter than the prefix does not match.
    for (const std::string& entry : Entries())
        if (entry.compare(0, prefix.size(), prefix) == 0) matching.push_back(entry);
    return matching;
}

bool FakeCallLog::Contains(const std::string& entry) const { return IndexOf(entry) >= 0; }

int FakeCallLog::IndexOf(const std::string& entry) const {
    std::vector<std::string> entries = Entries();
    auto found = std::find(entries.begin(), entries.end(), entry);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}
