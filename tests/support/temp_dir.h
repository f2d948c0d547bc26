// A temporary folder for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

class TempDir {
public:
    // In TMPDIR (or /tmp), or in `base` when one is given.
    explicit TempDir(const std::string& base = std::string());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file (creating parent folders) and returns its absolute path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string MakeDir(const std::string& relative) const;

private:
    std::string path_;
};
