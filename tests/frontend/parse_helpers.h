// Helpers for running ParseCommandLine in-process on a fresh Options record.
#pragma once

#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "platform/console.h"
#include "records/options.h"
#include "support/test_environment.h"

// The default label the run sequence writes before parsing.
constexpr const char* kDateLabel = "20240229";

struct ParseOutcome {
    bool result;
    std::string echo;  // what the parser printed
};

// Parses "quarrend <arguments...>" from a fresh state, capturing any echo.
inline ParseOutcome Parse(const std::vector<std::string>& arguments) {
    ResetProgramState();
    lstrcpynA(Options.volumeLabel, kDateLabel, sizeof Options.volumeLabel);
    std::vector<std::string> all = {"quarrend"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ConsoleCaptureBegin();
    bool result = ParseCommandLine(static_cast<int>(all.size()), argv.data());
    return {result, ConsoleCaptureEnd()};
}

// The current folder as the platform reports it.
inline std::string CurrentFolder() {
    char path[4096];
    DWORD length = GetCurrentDirectoryA(sizeof path, path);
    return std::string(path, length);
}

// Changes the current folder for one scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder);
    ~ScopedCurrentFolder();

private:
    std::string previous_;
};
