// A log of the calls made to test fakes, kept in a file so that a parent process can read what the
// fakes saw in a child that ran the program (the child's memory is gone when it ends).
#pragma once

#include <string>
#include <vector>

class FakeCallLog {
public:
    FakeCallLog();
    ~FakeCallLog();
    FakeCallLog(const FakeCallLog&) = delete;
    FakeCallLog& operator=(const FakeCallLog&) = delete;

    void Add(const std::string& entry);
    // Every entry so far, in call order, whichever process made the calls.
    std::vector<std::string> Entries() const;
    // The entries that start with prefix, in order.
    std::vector<std::string> EntriesStartingWith(const std::string& prefix) const;
    bool Contains(const std::string& entry) const;
    // Index of the first entry equal to entry, or -1.
    int IndexOf(const std::string& entry) const;

private:
    std::string path_;
    int fd_ = -1;
};
