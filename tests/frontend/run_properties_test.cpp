// What the run hands to the disc properties: the date label, the given label, speed and boot image.
#include <gtest/gtest.h>

#include <string>

#include "frontend/quarrend_run.h"

namespace {

using RunPropertiesTest = OneRecorderRunTest;

TEST_F(RunPropertiesTest, LabelDefaultsToTheDateAndTheGivenOneReplacesIt) {
    // Without -l the label is the date written as year, month and day in eight digits, so the
    // expected 20240229 needs the run to see 29 February 2024.
    RunQuarrend(fake, {"-nologo", path});
    EXPECT_TRUE(fake.log->Contains("JolietBag.WriteMultiple(VolumeName=BSTR:20240229;first=2)"));
    // A second fake starts with a log of its own, so entries of the first run cannot satisfy the
    // check on the given label.
    FakeImapi labelled;
    labelled.AddRecorder("d");
    RunQuarrend(labelled, {"-nologo", "-l:Backup 2024", path});
    EXPECT_TRUE(labelled.log->Contains("JolietBag.WriteMultiple(VolumeName=BSTR:Backup 2024;first=2)"));
}

TEST_F(RunPropertiesTest, BootImageWritesVolumeBeforeTheLabel) {
    std::string image(1474560, '\0');
    // The word at offset 24 becomes 18 sectors per track: 80 tracks on 2 sides with 18 sectors of
    // 512 bytes make exactly 1474560 bytes. A floppy image whose size disagrees with this word
    // ends the run.
    image[24] = 18;
    std::string imagePath = files.WriteFile("boot.img", image);
    ChildResult run = RunQuarrend(fake, {"-nologo", "-i:" + imagePath, "-l:DATA", path});
    EXPECT_EQ(0, run.wholeStatus);
    int bootWrite = fake.log->IndexOf(
        "JolietBag.WriteMultiple(VolumeName=BSTR:Volume,PlaceBootImageOnDisc=BOOL:-1,BootImagePlatform=UI1:0,"
        "BootImageEmulationType=UI1:2;first=2)");
    int labelWrite = fake.log->IndexOf("JolietBag.WriteMultiple(VolumeName=BSTR:DATA;first=2)");
    EXPECT_LE(0, bootWrite);
    // Both writes set VolumeName and the later one stays, so the label has to follow the boot
    // step's placeholder "Volume".
    EXPECT_LT(bootWrite, labelWrite);
    EXPECT_TRUE(fake.log->Contains("BootImage.Write(1474560)"));
}

// The format refuses a boot request whose stream stayed empty; the run ends before anything is staged.
TEST_F(RunPropertiesTest, MissingOrUnnamedBootImageEndsTheRunAtTheHandBack) {
    for (const std::string& option : {std::string("-i:"), "-i:" + files.path() + "/missing.img"}) {
        FakeImapi system;
        system.AddRecorder("d");
        FakeImapi* target = &system;
        // Plays the format's refusal: one read of the bag marks a boot request, because the label
        // step writes the bag without reading it, and the request is refused while the stream
        // holds nothing.
        system.joliet->hooks["SetJolietProperties"] = [target] {
            if (target->joliet->bootStream->bytes.empty() &&
                target->log->EntriesStartingWith("JolietBag.ReadMultiple").size() == 1)
                target->joliet->results["SetJolietProperties"] = IMAPI_E_INVALIDIMAGE;
        };
        ChildResult run = RunQuarrend(system, {"-nologo", option, path});
        EXPECT_EQ("\nThe staged image is not suitable for a burn. It has been corrupted or cleared and has no usable "
                  "content. ",
                  run.output)
            << option;
        EXPECT_EQ(IMAPI_E_INVALIDIMAGE, run.wholeStatus);
        EXPECT_TRUE(system.log->EntriesStartingWith("Joliet.AddData").empty());
    }
}

TEST_F(RunPropertiesTest, RefusedSpeedIsReportedWhenVerboseAndTheRecordingGoesOn) {
    recorder->results["SetRecorderProperties"] = IMAPI_E_DEVICE_NOPROPERTIES;
    ChildResult run = RunQuarrend(fake, {"-nologo", "-v", "-s:8", path});
    // "Adding " straight after the message's line break shows that staging follows the refused
    // speed at once.
    EXPECT_NE(std::string::npos, run.output.find("Failed to set recorder speed to 8\nAdding "));
    EXPECT_TRUE(fake.log->Contains("RecorderBag d.WriteMultiple(WriteSpeed=I4:8;first=2)"));
    EXPECT_TRUE(fake.log->Contains("DiscMaster.RecordDisc(0,0)"));
    EXPECT_EQ(0, run.wholeStatus);
}

TEST_F(RunPropertiesTest, SpeedMinusOneLeavesTheRecorderBagAlone) {
    // Only -1 means that no speed is set; 0 is written to the recorder like other values.
    RunQuarrend(fake, {"-nologo", "-s:-1", path});
    EXPECT_TRUE(fake.log->EntriesStartingWith("RecorderBag d.").empty());
    FakeImapi zero;
    zero.AddRecorder("d");
    RunQuarrend(zero, {"-nologo", "-s:0", path});
    EXPECT_TRUE(zero.log->Contains("RecorderBag d.WriteMultiple(WriteSpeed=I4:0;first=2)"));
}

}  // namespace
