#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "platform/diagnostics.h"
#include "support/loop_device.h"
#include "support/temp_device_map.h"
#include "support/test_environment.h"

namespace {

HANDLE OpenRaw(const char* path, DWORD access = GENERIC_READ) {
    return CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Reads the handle to its end in chunks of 64 KiB; answers the bytes and the count of the last read.
std::string ReadToEnd(HANDLE handle, DWORD* lastCount) {
    std::string bytes;
    std::string chunk(65536, '\0');
    for (;;) {
        DWORD count = 1;
        if (!ReadFile(handle, &chunk[0], 65536, &count, nullptr)) {
            ADD_FAILURE() << "ReadFile failed " << GetLastError();
            break;
        }
        *lastCount = count;
        if (count == 0) break;
        bytes.append(chunk, 0, count);
    }
    return bytes;
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 511);
    return bytes;
}

}  // namespace

TEST(RawDrive, ReadsAMappedImageFromFirstToLastByte) {
    TempDeviceMap map;
    std::string content = Pattern(200000);  // not a whole number of chunks
    map.Map('a', map.files().WriteFile("floppy.img", content));
    HANDLE drive = OpenRaw("\\\\.\\A:");
    ASSERT_NE(drive, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD last = 1;
    EXPECT_EQ(ReadToEnd(drive, &last), content);
    EXPECT_EQ(last, 0u);
    EXPECT_TRUE(CloseHandle(drive));
}

TEST(RawDrive, ReadsABlockDeviceToItsEndAndThenZeroBytes) {
    TempDeviceMap map;
    std::string content = Pattern(3 * 65536 + 4096);
    LoopDevice loop(map.files().WriteFile("disk.img", content));
    if (!loop.attached()) GTEST_SKIP() << "no loop device here";
    map.Map('f', loop.path());
    HANDLE drive = OpenRaw("\\\\.\\f:");
    ASSERT_NE(drive, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD last = 1;
    EXPECT_EQ(ReadToEnd(drive, &last), content);
    EXPECT_EQ(last, 0u);
    CloseHandle(drive);
}

TEST(RawDrive, RefusesWhatCannotBeOpenedRawAndReadOnly) {
    TempDeviceMap map;
    map.Map('a', map.files().WriteFile("floppy.img", "x"));
    map.Map('g', map.files().path() + "/gone.img");
    struct Case {
        const char* path;
        DWORD access;
        DWORD error;
    } cases[] = {
        {"\\\\.\\q:", GENERIC_READ, ERROR_FILE_NOT_FOUND},           // no such letter
        {"\\\\.\\g:", GENERIC_READ, ERROR_FILE_NOT_FOUND},           // nothing behind the letter
        {"\\\\.\\c:", GENERIC_READ, ERROR_NOT_SUPPORTED},            // a folder has no raw device
        {"\\\\.\\a:", GENERIC_READ | GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {"\\\\.\\a:\\", GENERIC_READ, ERROR_FILE_NOT_FOUND},         // a root is not a device
        {"\\\\.\\PhysicalDrive0", GENERIC_READ, ERROR_FILE_NOT_FOUND},
    };
    DiagnosticsCaptureBegin();
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(OpenRaw(c.path, c.access), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(diagnostics.find("gone.img"), std::string::npos) << diagnostics;
}

// A disk does not shrink: data that ends before the size the drive had when opened (an image cut
// short while read) fails the read after everything that was there, and names the drive's target.
TEST(RawDrive, DataEndingBeforeTheSizeAtOpenIsAReadFailure) {
    TempDeviceMap map;
    std::string content = Pattern(4 * 65536);
    std::string image = map.files().WriteFile("floppy.img", content);
    map.Map('a', image);
    HANDLE drive = OpenRaw("\\\\.\\A:");
    ASSERT_NE(drive, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_EQ(0, truncate(image.c_str(), 65536 + 1000));
    std::string chunk(65536, '\0');
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(drive, &chunk[0], 65536, &count, nullptr));
    EXPECT_EQ(65536u, count);
    EXPECT_TRUE(ReadFile(drive, &chunk[0], 65536, &count, nullptr));
    EXPECT_EQ(1000u, count);
    DiagnosticsCaptureBegin();
    EXPECT_FALSE(ReadFile(drive, &chunk[0], 65536, &count, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_HANDLE_EOF), GetLastError());
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(0u, count);
    EXPECT_NE(std::string::npos, diagnostics.find(image + ": ended after 66536 bytes; it had 262144 when opened"))
        << diagnostics;
    EXPECT_TRUE(CloseHandle(drive));
}

// An image file that an image recorder holds (its exclusive lock) is not opened for reading.
TEST(RawDrive, AnImageHeldByARecorderIsASharingViolation) {
    TempDeviceMap map;
    std::string image = map.files().WriteFile("floppy.img", Pattern(4096));
    map.Map('a', image);
    int recorder = open(image.c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(recorder, LOCK_EX));
    DiagnosticsCaptureBegin();
    HANDLE drive = OpenRaw("\\\\.\\A:");
    DWORD error = GetLastError();
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(INVALID_HANDLE_VALUE, drive);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
    // Named by the path the letter leads to: "<program>: <path>: <reason>", one line.
    EXPECT_EQ(diagnostics.substr(diagnostics.find(": ") + 2), image + ": in use by an image recorder\n");
    close(recorder);
    drive = OpenRaw("\\\\.\\A:");
    EXPECT_NE(INVALID_HANDLE_VALUE, drive);
    CloseHandle(drive);
}
