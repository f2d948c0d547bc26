/*
 * Checks the text that PrintSystemMessage and PellowMain write, capturing the console around each
 * call so that only its own output is compared.
 */
#include "pellow/pellow.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "support/test_environment.h"

TEST(PrintSystemMessage, PrintsTheSystemTextAsItComes) {
    ConsoleCaptureBegin();
    PrintSystemMessage(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ConsoleCaptureEnd(), "The system cannot find the path specified.\r\n");
}

TEST(PrintSystemMessage, PrintsNothingForACodeWithoutText) {
    ConsoleCaptureBegin();
    PrintSystemMessage(0x7FFF1234);
    EXPECT_EQ(ConsoleCaptureEnd(), "");
}

TEST(PellowMain, PrintsTheHelpTextsForAnyOtherArgumentCount) {
    const char* help =
        "Floppy disk image grabber\n\n"
        "Usage:\n\tPellow <floppy drive letter> <target image file>\n\n"
        "Example:\n\tPellow a: bootflpW98.img\n\n";
    // Writable arrays, because the arguments are passed as char** like those of main.
    char program[] = "pellow", a[] = "a:", b[] = "out.img", c[] = "extra";
    char* none[] = {program, nullptr};
    char* one[] = {program, a, nullptr};
    char* three[] = {program, a, b, c, nullptr};
    struct {
        int count;
        char** arguments;
    } cases[] = {{1, none}, {2, one}, {4, three}};
    for (auto& run : cases) {
        ConsoleCaptureBegin();
        // Showing the help is no failure: the exit status stays 0.
        EXPECT_EQ(PellowMain(run.count, run.arguments), 0);
        EXPECT_EQ(ConsoleCaptureEnd(), help);
    }
}
