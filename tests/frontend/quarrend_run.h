// Runs QuarrendMain in a child process against a registered FakeImapi, as a fresh process would.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include <platform/device_map.h>
#include "support/test_environment.h"

#include "frontend/console_texts.h"
#include "frontend/run_sequence.h"
#include "records/options.h"
#include "support/child_process.h"
#include "support/fake_imapi.h"
#include "support/temp_dir.h"

// The date every test run sees: the label default is "20240229".
inline void FixTheDate(SYSTEMTIME* now) {
    *now = SYSTEMTIME{};
    now->wYear = 2024;
    now->wMonth = 2;
    now->wDay = 29;
}

// configHome: the folder that stands for $XDG_CONFIG_HOME (the device map); empty: one of its own.
// finish: given the status QuarrendMain returned, answers the child's status instead.
inline ChildResult RunQuarrend(FakeImapi& fake, const std::vector<std::string>& arguments,
                               const std::function<void()>& setup = nullptr, const std::string& configHome = "",
                               const std::function<int(int)>& finish = nullptr) {
    TempDir emptyConfig;
    std::string config = configHome.empty() ? emptyConfig.path() : configHome;
    return RunInChild([&] {
        ResetProgramState();
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        static const std::vector<std::string> noOpticalDrives;
        TestEnvironment().SetOpticalDrives(&noOpticalDrives);
        TestEnvironment().SetClock(FixTheDate);
        fake.Register();
        if (setup) setup();
        std::vector<std::string> words = {"quarrend"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        int status = QuarrendMain(static_cast<int>(words.size()), argv.data());
        return finish ? finish(status) : status;
    });
}

// What PrintBanner and PrintUsage print, as the program itself would show them.
inline std::string BannerText() {
    return RunInChild([] {
        PrintBanner();
        return 0;
    }).output;
}

inline std::string UsageText() {
    return RunInChild([] {
        PrintUsage();
        return 0;
    }).output;
}

// A run against one recorder, "d", with one file to stage, "a.txt".
class OneRecorderRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = fake.AddRecorder("d");
        path = files.WriteFile("a.txt", "data");
    }

    FakeImapi fake;
    FakeRecorder* recorder = nullptr;
    TempDir files;
    std::string path;
};

// What MainObjectReleases finds after a run with recorder "d" that let go of everything it made.
inline const std::vector<std::string> kEachMainObjectReleasedOnce = {
    "Enumerator.Release -> 1", "Recorder d.Release -> 1", "Joliet.Release -> 1", "DiscMaster.Release -> 1"};

// The Release calls of the run's four objects, in order, with the counts they left.
inline std::vector<std::string> MainObjectReleases(const FakeCallLog& log) {
    std::vector<std::string> releases;
    for (const std::string& entry : log.Entries()) {
        for (const char* name : {"Enumerator.", "Recorder ", "Joliet.", "DiscMaster."}) {
            if (entry.compare(0, strlen(name), name) == 0 && entry.find(".Release -> ") != std::string::npos)
                releases.push_back(entry);
        }
    }
    return releases;
}
