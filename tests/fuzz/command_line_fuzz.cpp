// The command-line parser on any arguments (the input cut at zero bytes), run in a scratch folder
// that holds a few files for wildcards to find. A pattern with a folder in it would search the
// real file system, so the target keeps its arguments to names in the current folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "frontend/command_line.h"
#include "records/options.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static ScratchFile folder("report.txt");
    const uint8_t text[] = "x";
    folder.Write(text, 1);
    if (chdir(folder.folder().c_str()) != 0) abort();
    for (const char* name : {"a.b.c", "README", "data-1.bin"}) close(open(name, O_WRONLY | O_CREAT, 0600));
    // What verbose runs print of the expanded names is of no interest here.
    int nothing = open("/dev/null", O_WRONLY);
    if (nothing >= 0) dup2(nothing, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = SplitAtZeros(data, size);
    if (parts.size() > 64) return 0;
    std::vector<char*> arguments;
    static char program[] = "quarrend";
    arguments.push_back(program);
    for (std::string& part : parts) {
        if (part.find_first_of("*?") != std::string::npos)
            for (char& c : part)
                if (c == '/') c = '_';
        arguments.push_back(&part[0]);
    }
    ResetProgramState();
    ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    if (strnlen(Options.volumeLabel, sizeof Options.volumeLabel) >= sizeof Options.volumeLabel) abort();
    return 0;
}
