// Pellow: copies a whole floppy disk, sector for sector, into an image file.
#include "pellow/pellow.h"

#include "pellow/copy_disk.h"
#include "pellow/drive_paths.h"
#include "pellow/exit_status.h"
#include "platform/console.h"

namespace {

void PrintUsage() {
    ConsolePrintf("Floppy disk image grabber\n\n");
    ConsolePrintf("Usage:\n\tPellow <floppy drive letter> <target image file>\n\n");
    ConsolePrintf("Example:\n\tPellow a: bootflpW98.img\n\n");
}

// The size the volume's file system reports; 0 when there is none the system recognises.
ULONGLONG MeasureDisk(LPCSTR rootPath) {
    ULARGE_INTEGER total;
    total.QuadPart = 0;
    // The result is not checked: when the call fails, total keeps its 0 and the copy still runs,
    // with the percentage staying at 0.
    GetDiskFreeSpaceExA(rootPath, nullptr, &total, nullptr);
    return total.QuadPart;
}

HANDLE OpenDevice(LPCSTR devicePath) {
    // Other handles may share reading only, so the open fails while another one has write access
    // to the device.
    return CreateFileA(devicePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE CreateImage(LPCSTR imagePath) {
    // CREATE_ALWAYS empties an existing file of that name, and the zero share mode keeps others
    // from opening the image until it is closed.
    return CreateFileA(imagePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

// Everything after the arguments were counted; answers the exit status.
int GrabFloppy(LPCSTR drive, LPCSTR imagePath) {
    CHAR path[MAX_PATH];
    // One buffer serves both paths: the drive type and the size need the root path, so both are
    // asked before BuildDevicePath overwrites it.
    BuildRootPath(drive, path);
    if (GetDriveTypeA(path) != DRIVE_REMOVABLE) {
        ConsolePrintf("Error: %s must be a removable drive\n", drive);
        return 1;
    }
    ULONGLONG totalBytes = MeasureDisk(path);
    BuildDevicePath(drive, path);
    HANDLE device = OpenDevice(path);
    if (device == INVALID_HANDLE_VALUE) {
        // Saved before anything is printed, because a later call may change the last error.
        DWORD code = GetLastError();
        ConsolePrintf("Error: Could not open the disk for reading\n");
        PrintSystemMessage(code);
        return ErrorExitStatus(code);
    }
    // The image is created only once the device is open, so a disk that cannot be opened leaves an
    // existing image file untouched.
    HANDLE image = CreateImage(imagePath);
    if (image == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        ConsolePrintf("Error: Could not create output file: %s\n", imagePath);
        PrintSystemMessage(code);
        CloseHandle(device);
        return ErrorExitStatus(code);
    }
    int status = CopyDisk(device, image, totalBytes);
    CloseHandle(device);
    CloseHandle(image);
    return status;
}

}  // namespace

int PellowMain(int argumentCount, char** arguments) {
    // The first argument is the program name, so exactly two more are needed; any other count
    // prints the usage and exits with 0.
    if (argumentCount - 1 != 2) {
        PrintUsage();
        return 0;
    }
    return GrabFloppy(arguments[1], arguments[2]);
}
