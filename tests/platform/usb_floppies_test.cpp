// USB floppy drives found in fake sysfs trees, and the letters A: and B: they take in the device map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/device_map.h"
#include "platform/diagnostics.h"
#include "platform/posix/devices/usb_floppies.h"
#include "support/temp_device_map.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// A disk as sysfs shows it: below a USB interface of the given subclass (-1: an ATA controller, no
// USB), with its removable flag, its size in 512-byte sectors and its SCSI peripheral type.
struct FakeDisk {
    std::string name;
    int usbSubclass;
    int removable;
    long long sectors;
    int scsiType = 0;
    bool node = true;  // whether the fake /dev holds its node
};

// A fake /sys and /dev holding the given disks, laid out as the kernel lays them out: /sys/block/sdX
// a link into /sys/devices, the disk's "device" a link to its SCSI device.
class FakeSystem {
public:
    explicit FakeSystem(const std::vector<FakeDisk>& disks) {
        root_.MakeDir("sys/block");
        root_.MakeDir("dev");
        int host = 0;
        for (const FakeDisk& disk : disks) {
            std::string parent = disk.usbSubclass >= 0
                                     ? "sys/devices/pci0000:00/usb1/1-" + std::to_string(host) + "/1-" +
                                           std::to_string(host) + ":1.0"
                                     : "sys/devices/pci0000:00/ata" + std::to_string(host);
            if (disk.usbSubclass >= 0) {
                char subclass[16];
                snprintf(subclass, sizeof subclass, "%02x\n", disk.usbSubclass & 0xff);
                root_.WriteFile(parent + "/bInterfaceSubClass", subclass);
                root_.WriteFile(parent + "/bInterfaceClass", "08\n");
            }
            std::string scsi = parent + "/host" + std::to_string(host) + "/target" + std::to_string(host) +
                               ":0:0/" + std::to_string(host) + ":0:0:0";
            root_.WriteFile(scsi + "/type", std::to_string(disk.scsiType) + "\n");
            std::string block = scsi + "/block/" + disk.name;
            root_.WriteFile(block + "/removable", std::to_string(disk.removable) + "\n");
            root_.WriteFile(block + "/size", std::to_string(disk.sectors) + "\n");
            root_.WriteFile(block + "/" + disk.name + "1/partition", "1\n");
            EXPECT_EQ(symlink("../..", (root_.path() + "/" + block + "/device").c_str()), 0);
            EXPECT_EQ(symlink(("../" + block.substr(4)).c_str(), (root_.path() + "/sys/block/" + disk.name).c_str()),
                      0);
            if (disk.node) root_.WriteFile("dev/" + disk.name, "");
            ++host;
        }
    }

    std::string sys() const { return root_.path() + "/sys"; }
    std::string dev() const { return root_.path() + "/dev"; }
    void AddNode(const std::string& name) const { root_.WriteFile("dev/" + name, ""); }

private:
    TempDir root_;
};

constexpr long long kSectors144 = 1474560 / 512;

TEST(UsbFloppies, RemovableDisksDrivenAsFloppiesOrHoldingAFloppysMedium) {
    struct Case {
        const char* what;
        FakeDisk disk;
        bool floppy;
    } cases[] = {
        {"UFI drive, no disk in it", {"sda", 0x04, 1, 0}, true},
        {"UFI drive, 1.44 MB disk", {"sda", 0x04, 1, kSectors144}, true},
        {"SCSI-command USB drive, 720 KB disk", {"sda", 0x06, 1, 737280 / 512}, true},
        {"SCSI-command USB drive, 1.2 MB disk", {"sda", 0x06, 1, 1228800 / 512}, true},
        {"SCSI-command USB drive, 2.88 MB disk", {"sda", 0x06, 1, 2949120 / 512}, true},
        {"removable disk not on USB, 1.44 MB medium", {"sda", -1, 1, kSectors144}, true},
        {"USB stick", {"sda", 0x06, 1, 15728640}, false},
        {"card reader, empty slot", {"sda", 0x06, 1, 0}, false},
        {"a size one sector off a floppy's", {"sda", 0x06, 1, kSectors144 + 1}, false},
        {"fixed disk of a floppy's size", {"sda", 0x06, 0, kSectors144}, false},
        {"fixed disk behind a UFI interface", {"sda", 0x04, 0, kSectors144}, false},
        {"fixed ATA disk of a floppy's size", {"sda", -1, 0, kSectors144}, false},
        {"UFI interface but a CD-ROM device", {"sda", 0x04, 1, kSectors144, 5}, false},
        {"no device node", {"sda", 0x04, 1, kSectors144, 0, false}, false},
    };
    for (const Case& c : cases) {
        FakeSystem system({c.disk});
        std::vector<std::string> expected;
        if (c.floppy) expected.push_back(system.dev() + "/sda");
        EXPECT_EQ(UsbFloppyDrives(system.sys(), system.dev()), expected) << c.what;
    }
}

TEST(UsbFloppies, DisksComeInTheKernelsNamingOrderAndPartitionsAreNoDisks) {
    FakeSystem system({{"sdaa", 0x04, 1, 0}, {"sdc", 0x04, 1, 0}, {"sdb", 0x06, 1, 8000000}, {"sdd", 0x04, 1, 0}});
    system.AddNode("sdc1");
    std::vector<std::string> expected = {system.dev() + "/sdc", system.dev() + "/sdd", system.dev() + "/sdaa"};
    EXPECT_EQ(UsbFloppyDrives(system.sys(), system.dev()), expected);
    EXPECT_TRUE(UsbFloppyDrives(system.sys() + "/missing", system.dev()).empty());
}

// The device map with fake system folders: A: and B: go to /dev/fd0 and /dev/fd1 where they exist,
// and to USB floppy drives where they do not.
class UsbFloppyLettersTest : public ::testing::Test {
protected:
    void Use(const FakeSystem& system) {
        std::string sys = system.sys(), dev = system.dev();
        TestEnvironment().SetSystemFolders(&sys, &dev);
    }
    void TearDown() override { TestEnvironment().SetSystemFolders(nullptr, nullptr); }
    std::string Target(char letter) {
        std::string target;
        return ResolveDriveLetter(letter, &target) ? target : "<unmapped>";
    }

    TempDeviceMap map_;
};

TEST_F(UsbFloppyLettersTest, UsbFloppiesTakeTheLettersNoFloppyControllerDriveHolds) {
    struct Case {
        std::vector<std::string> controllerDrives;
        const char* a;
        const char* b;
    } cases[] = {
        {{}, "/sda", "/sdc"},
        {{"fd0"}, "/fd0", "/sda"},
        {{"fd1"}, "/sda", "/fd1"},
        {{"fd0", "fd1"}, "/fd0", "/fd1"},
    };
    for (const Case& c : cases) {
        // sdb is a USB stick: never a floppy letter, even with one left over.
        FakeSystem system({{"sda", 0x04, 1, 0}, {"sdb", 0x06, 1, 8000000}, {"sdc", 0x06, 1, kSectors144}});
        for (const std::string& drive : c.controllerDrives) system.AddNode(drive);
        Use(system);
        EXPECT_EQ(Target('A'), system.dev() + c.a) << c.controllerDrives.size();
        EXPECT_EQ(Target('B'), system.dev() + c.b) << c.controllerDrives.size();
        EXPECT_EQ(Target('C'), "/");
    }
}

TEST_F(UsbFloppyLettersTest, ALinkMovesAUsbFloppyToItsLetterAndFreesA) {
    FakeSystem system({{"sda", 0x04, 1, 0}});
    Use(system);
    map_.Map('f', system.dev() + "/sda");
    EXPECT_EQ(Target('F'), system.dev() + "/sda");
    EXPECT_EQ(Target('A'), "<unmapped>");
}

// Pellow asks for a drive type first: a letter without a drive says why on standard error, naming
// the folder where letters are linked.
TEST_F(UsbFloppyLettersTest, ALetterThatLeadsToNoDriveIsToldWithTheDeviceMapFolder) {
    FakeSystem system({{"sdb", 0x06, 1, 8000000}});
    Use(system);
    std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/quarrend/dosdevices";
    map_.Map('g', map_.files().path() + "/gone.img");
    DiagnosticsCaptureBegin();
    EXPECT_EQ(GetDriveTypeA("a:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA("q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA("g:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    std::string told = DiagnosticsCaptureEnd();
    std::string program = "platform_tests: ";
    EXPECT_NE(told.find(program + "drive letter A: no drive has this letter (a floppy drive takes A: or B: by "
                                  "itself: /dev/fd0, /dev/fd1 or a USB floppy drive); link a drive or an image "
                                  "file as a: in the device map folder " + folder + "\n"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find(program + "drive letter Q: no drive has this letter; link a drive or an image file as q: "
                                  "in the device map folder " + folder + "\n"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find(program + "drive letter G: it leads to " + map_.files().path() +
                        "/gone.img, which does not exist (device map folder: " + folder + ")\n"),
              std::string::npos)
        << told;
}

}  // namespace
