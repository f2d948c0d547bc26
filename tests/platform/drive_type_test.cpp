/*
 * Checks which Windows drive type is reported for a root such as "a:\". The first tests map
 * letters to files, folders and devices through a temporary device map and ask GetDriveTypeA. The
 * last one feeds device facts straight to ClassifyBlockDevice, so it needs none of the hardware it
 * describes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/posix/devices/drive_target.h"
#include "support/loop_device.h"
#include "support/temp_device_map.h"

// An existing image file counts as a removable disk and a folder as a fixed one. A target ending
// in .iso, in either case, is an optical drive even before the file exists, while any other
// missing target has no root.
TEST(DriveType, FollowsWhatEachLetterMapsTo) {
    TempDeviceMap map;
    map.Map('a', map.files().WriteFile("floppy.img", std::string(1474560, '\0')));
    map.Map('e', map.files().MakeDir("folder"));
    map.Map('x', map.files().path() + "/not-yet-burnt.iso");
    map.Map('y', map.files().path() + "/Burnt.ISO");
    map.Map('g', map.files().path() + "/gone.img");
    map.Map('n', "/dev/null");
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {
        {"a:\\", DRIVE_REMOVABLE},  {"A:\\", DRIVE_REMOVABLE},   {"c:\\", DRIVE_FIXED},
        {"e:\\", DRIVE_FIXED},      {"x:\\", DRIVE_CDROM},       {"y:\\", DRIVE_CDROM},
        {"g:\\", DRIVE_NO_ROOT_DIR}, {"q:\\", DRIVE_NO_ROOT_DIR}, {"n:\\", DRIVE_UNKNOWN},
        // Only a root names a drive.
        {"a:", DRIVE_NO_ROOT_DIR},  {"a:\\\\", DRIVE_NO_ROOT_DIR}, {"a:\\dir", DRIVE_NO_ROOT_DIR},
        {"\\\\.\\a:", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR}, {"1:\\", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_NO_ROOT_DIR);
}

TEST(DriveType, LoopDeviceIsAFixedDisk) {
    TempDeviceMap map;
    // Attaching a loop device can fail on a given machine, for instance for want of rights, and
    // the test is then skipped.
    LoopDevice loop(map.files().WriteFile("disk.img", std::string(1 << 20, '\0')));
    if (!loop.attached()) GTEST_SKIP() << "no loop device here";
    map.Map('f', loop.path());
    EXPECT_EQ(GetDriveTypeA("f:\\"), DRIVE_FIXED);
}

// The third row has the same major number and removable flag as the USB stick after it, so SCSI
// type 5 in place of 0 is what makes it optical.
TEST(DriveType, BlockDevicesAreToldApartByMajorRemovableFlagAndScsiType) {
    struct Case {
        BlockDeviceFacts facts;
        DriveKind kind;
    } cases[] = {
        {{2, false, -1}, DriveKind::Floppy},         // /dev/fd0
        {{11, true, 5}, DriveKind::Optical},         // /dev/sr0
        {{8, true, 5}, DriveKind::Optical},          // a CD drive seen through another driver
        {{8, true, 0}, DriveKind::RemovableDisk},    // a USB stick that says its medium is removable
        {{8, false, 0}, DriveKind::FixedDisk},       // a hard disk
        {{7, false, -1}, DriveKind::FixedDisk},      // a loop device
        {{259, false, -1}, DriveKind::FixedDisk},    // an NVMe disk
        {{179, true, -1}, DriveKind::RemovableDisk}, // an SD card
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyBlockDevice(c.facts), c.kind) << c.facts.major << " " << c.facts.removable;
}
