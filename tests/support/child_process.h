// Runs a piece of a program in a child process and captures its standard output and exit status.
// The programs keep program-wide records and end the process on some paths, so tests that run them
// do so in a child.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    std::string output;      // everything the child wrote on standard output
    std::string errors;      // everything it wrote on standard error
    int wholeStatus = 0;     // the 32-bit status handed to RuntimeExit (or the body's result)
    int shellStatus = -1;    // what waitpid saw: the low 8 bits, or -1 when killed by a signal
    int signal = 0;          // the signal that ended the child, if any
};

// Runs body() in a forked child; its result goes through RuntimeExit as a program's entry would.
ChildResult RunInChild(const std::function<int()>& body);

// Runs an executable with arguments (and extra "NAME=value" environment entries) and captures it.
ChildResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {}, const std::string& directory = "");
