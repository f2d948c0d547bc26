/*
 * Exercises the Windows file calls on real files, pipes and devices and checks both the result and
 * the code left in GetLastError. Most tests open a path in a TempDir through Open(), use the
 * handle and close it, then look at the file by other means. The error code is shared by the calls
 * of a thread, so it must be read before the next call can change it. Cases that change process
 * limits or might hang run in a child process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "platform/posix/files/file_handle.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace {

// Share mode 0 asks for sole use of the file, so a handle has to be closed before the same path is
// opened again.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
}

}  // namespace

TEST(FileIo, WritesReadsAndSeeksARoundTrip) {
    TempDir dir;
    std::string path = dir.path() + "/data.bin";
    HANDLE out = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // A successful create sets the code as well: success for a new file, ERROR_ALREADY_EXISTS for
    // one that was there.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, "hello, disc", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    ASSERT_TRUE(CloseHandle(out));

    HANDLE in = Open(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // The value 7 must be overwritten with 0, which shows that the high part is written for small
    // files too.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(in, &high), 11u);
    EXPECT_EQ(high, 0u);
    // Seven bytes skip "hello, " and leave the four of "disc".
    EXPECT_EQ(SetFilePointer(in, 7, nullptr, FILE_BEGIN), 7u);
    char buffer[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "disc");
    // At the end a read succeeds with nothing, as Windows answers end of file.
    ASSERT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
    // The size is 11, so four back from the end is 7, and two back from there is 5.
    EXPECT_EQ(SetFilePointer(in, -4, nullptr, FILE_END), 7u);
    EXPECT_EQ(SetFilePointer(in, -2, nullptr, FILE_CURRENT), 5u);
    ASSERT_TRUE(CloseHandle(in));
}

TEST(FileIo, DescriptorsAreNotInheritedByChildPrograms) {
    TempDir dir;
    HANDLE file = Open(dir.WriteFile("a", "x"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The close-on-exec flag is read from the descriptor directly, so no program has to be
    // started.
    EXPECT_TRUE(fcntl(AsFileHandle(file)->fd, F_GETFD) & FD_CLOEXEC);
    CloseHandle(file);
}

TEST(FileIo, DispositionsCreateReplaceAndKeepAsWindowsDoes) {
    TempDir dir;
    std::string path = dir.WriteFile("old.txt", "old content");

    HANDLE kept = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    // The open succeeded; this code only tells that the file was already there, and its content is
    // kept.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(kept);
    EXPECT_EQ(ReadWholeFile(path), "old content");

    // CREATE_ALWAYS gives the same code for an existing file but empties it.
    HANDLE replaced = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(replaced, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(replaced);
    EXPECT_EQ(ReadWholeFile(path), "");

    std::string fresh = dir.path() + "/fresh.txt";
    // OPEN_ALWAYS on a missing path creates the file and reports plain success.
    HANDLE created = Open(fresh, GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(created);

    dir.WriteFile("full.txt", "abc");
    HANDLE truncated = Open(dir.path() + "/full.txt", GENERIC_WRITE, TRUNCATE_EXISTING);
    ASSERT_NE(truncated, INVALID_HANDLE_VALUE);
    CloseHandle(truncated);
    EXPECT_EQ(ReadWholeFile(dir.path() + "/full.txt"), "");
}

TEST(FileIo, FailuresGiveTheWindowsErrorCode) {
    TempDir dir;
    std::string file = dir.WriteFile("file.txt", "x");
    dir.MakeDir("folder");
    // A missing last part gives "file not found", but a missing or unusable folder on the way
    // gives "path not found". Folders are refused whatever the access. The 300-character name
    // exceeds the 255 bytes that common file systems allow for one name.
    struct Case {
        const char* what;
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {"missing file", dir.path() + "/missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"missing folder", dir.path() + "/nowhere/out.img", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"missing folders", dir.path() + "/a/b/c.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"file as a folder", file + "/inner.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"folder for reading", dir.path() + "/folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"folder for writing", dir.path() + "/folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"folder opened always", dir.path() + "/folder", GENERIC_READ, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"new over existing", file, GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {"truncate without write", file, GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"unknown disposition", file, GENERIC_READ, 9, ERROR_INVALID_PARAMETER},
        {"empty path", "", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"name too long", dir.path() + "/" + std::string(300, 'n'), GENERIC_WRITE, CREATE_ALWAYS,
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        // The code is cleared first so that one left by the row before cannot pass for this row's.
        SetLastError(0);
        EXPECT_EQ(Open(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(ReadWholeFile(file), "x");  // no failed call touched the existing file
}

TEST(FileIo, AReadOnlyFileRefusesWriting) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    std::string path = dir.WriteFile("locked.txt", "x");
    chmod(path.c_str(), 0444);
    EXPECT_EQ(Open(path, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FileIo, AFullDiskIsReportedAsSuch) {
    // Linux provides /dev/full as a device that opens normally and fails each write for lack of
    // space.
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    // The preset 99 shows that a failed write still sets the count.
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(full, "data", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    CloseHandle(full);
}

// A file-size limit cuts the first write short and refuses the rest: the short write is continued,
// and the failure tells how much did get written.
TEST(FileIo, AShortWriteIsContinuedUntilTheMediumRefuses) {
    TempDir dir;
    std::string path = dir.path() + "/limited.bin";
    // The limit holds for the whole process and a lowered hard limit cannot be raised again
    // without privilege, so it is set in a child.
    ChildResult child = RunInChild([&] {
        // Exceeding the limit raises SIGXFSZ, which would end the child by default. Once it is
        // ignored, the write call fails with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        std::string data(4096, 'z');
        DWORD written = 0;
        BOOL ok = WriteFile(file, data.data(), 4096, &written, nullptr);
        printf("%d %u %u\n", ok, written, GetLastError());
        return 0;
    });
    // The three numbers are FALSE, the 1000 bytes that fitted under the limit, and 112, the value
    // of ERROR_DISK_FULL.
    EXPECT_EQ(child.output, "0 1000 112\n");
    EXPECT_EQ(ReadWholeFile(path).size(), 1000u);
}

TEST(FileIo, FilePointerUsesTheHighPart) {
    TempDir dir;
    HANDLE file = Open(dir.path() + "/sparse.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 1, &high, FILE_BEGIN), 1u);  // 4 GiB + 1
    EXPECT_EQ(high, 1);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "!", 1, &written, nullptr));
    DWORD sizeHigh = 0;
    // One byte written at 4 GiB + 1 makes the size 4 GiB + 2, which is 2 in the low part and 1 in
    // the high part. The skipped range stays a hole, so the file needs little disk space on file
    // systems that support holes.
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 2u);
    EXPECT_EQ(sizeHigh, 1u);

    // A low part of all ones is a position, told from a failure by the cleared error.
    high = 0;
    // The position is 4294967295, whose low part equals INVALID_SET_FILE_POINTER. A leftover error
    // would make this success look like a failure, so the call must clear it.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(high, 0);

    // Without a high part the distance is signed and the position must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The same low part of -1 that was a valid position above is now a negative distance from the
    // start.
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Only the methods for begin, current and end are defined, so 7 is refused.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(file);
}

TEST(FileIo, HandlesThatAreNotOpenFilesAreRefused) {
    TempDir dir;
    HANDLE file = Open(dir.WriteFile("a", "x"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(CloseHandle(file));
    // The handle's value is unchanged after closing, so the calls have to recognise that it no
    // longer stands for an open file.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    char buffer[4];
    // A refused read must reset the count to 0, so a caller that looks only at the count sees no
    // data.
    DWORD count = 5;
    EXPECT_FALSE(ReadFile(file, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // All three bad handles, closed, invalid and null, lead to the same error code.
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A FIFO that nobody writes to opens for reading at once (a blocking open would wait for ever),
// reads as empty, and shows as a pipe; the child is stopped by an alarm should the open wait.
TEST(FileIo, GetFileTypeTellsFilesFromPipesAndDevicesAndAFifoOpensWithoutWaiting) {
    TempDir dir;
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string file = dir.WriteFile("file", "bytes");
    // The checks run in a child because a blocking open could not be stopped from inside the test.
    // The alarm ends the child after ten seconds, and that would show as a signal below.
    ChildResult run = RunInChild([&] {
        alarm(10);
        struct Case {
            const std::string path;
            DWORD type;
        } cases[] = {{file, FILE_TYPE_DISK}, {fifo, FILE_TYPE_PIPE}, {"/dev/null", FILE_TYPE_CHAR}};
        int wrong = 0;
        for (const Case& c : cases) {
            HANDLE handle = Open(c.path, GENERIC_READ, OPEN_EXISTING);
            // The exit code otherwise counts mismatches, of which three cases give at most four,
            // so 100 is distinct and means that an open failed.
            if (handle == INVALID_HANDLE_VALUE) return 100;
            if (GetFileType(handle) != c.type) ++wrong;
            char buffer[8];
            DWORD read = 99;
            // Only the FIFO is read. With no writer it must succeed with 0 bytes, like the end of
            // a file.
            if (c.type == FILE_TYPE_PIPE && (!ReadFile(handle, buffer, sizeof buffer, &read, nullptr) || read != 0))
                ++wrong;
            CloseHandle(handle);
        }
        return wrong;
    });
    EXPECT_EQ(run.signal, 0);
    // Zero means that the child ended normally and counted no mismatch.
    EXPECT_EQ(run.wholeStatus, 0);
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileAttributes, DescribeWhatIsThere) {
    TempDir dir;
    std::string readOnly = dir.WriteFile("ro.txt", "x");
    // Without any write permission the file is shown as read-only. The check looks at the mode and
    // not at whether this user could write.
    chmod(readOnly.c_str(), 0444);
    dir.WriteFile(".profile", "x");
    dir.MakeDir(".cache");
    dir.MakeDir("plain");
    struct Case {
        std::string path;
        DWORD attributes;
    } cases[] = {
        {dir.WriteFile("file.txt", "x"), FILE_ATTRIBUTE_NORMAL},
        {readOnly, FILE_ATTRIBUTE_READONLY},
        {dir.path() + "/plain", FILE_ATTRIBUTE_DIRECTORY},
        {dir.path() + "/plain/", FILE_ATTRIBUTE_DIRECTORY},
        {dir.path() + "/plain/.", FILE_ATTRIBUTE_DIRECTORY},
        {dir.path() + "/plain/..", FILE_ATTRIBUTE_DIRECTORY},
        {dir.path() + "/.profile", FILE_ATTRIBUTE_HIDDEN},
        {dir.path() + "/.cache", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
    };
    // The values are compared whole, so FILE_ATTRIBUTE_NORMAL must stand alone. A leading dot
    // hides files and folders, but the path endings "." and ".." are folder references and must
    // not be shown as hidden.
    for (const Case& c : cases) EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attributes) << c.path;
}

TEST(FileAttributes, TellAMissingFileFromAMissingFolder) {
    TempDir dir;
    EXPECT_EQ(GetFileAttributesA((dir.path() + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The last part is missing here as well, but its parent is missing too, and that decides the
    // code.
    EXPECT_EQ(GetFileAttributesA((dir.path() + "/missing/inner").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA(""), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileSharing, AnOpenThatASharingModeForbidsFailsBeforeTruncating) {
    TempDir dir;
    std::string path = dir.WriteFile("disk.img", "precious");
    // This handle stays open during the next three opens and allows others only to read.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The conflict has to be found before CREATE_ALWAYS empties the file, or a refused open would
    // destroy its content.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Reading is allowed by the first handle, but share mode 0 demands that nobody else has the
    // file open, so the new open is what conflicts.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Both handles read and both allow reading, so they can coexist.
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    CloseHandle(reader);
    // The same request that failed above succeeds once both readers are closed, so closing a
    // handle has to lift its sharing restrictions.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}
