// Staging and recording through the engine onto an image recorder, read back by pycdlib.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// Hashes through the sha256sum program, independent of the engine. Its output starts with the
// digest as 64 hexadecimal digits, followed by the file name, which is cut off.
std::string Sha256(const std::string& bytes) {
    TempDir dir;
    std::string path = dir.WriteFile("bytes", bytes);
    ChildResult result = RunProgram("/usr/bin/sha256sum", {path});
    return result.output.substr(0, 64);
}

using ImageRun = ImageRecorderRun<LoggingSink>;

TEST_F(ImageRun, WritesNamesSizesAndContentsThatAReaderSeesAgain) {
    std::string random(300000, '\0');
    // A fixed formula gives the same varied bytes on each run, so a sector written to the wrong
    // place would change the digest.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string onDisk = dir.WriteFile("src/plain file.txt", "hello");
    // 103 characters is the longest name accepted; a later test shows 104 being refused.
    std::string name103(103, 'n');
    TreeStorage* top = TreeStorage::Create();
    // This element is backed by a file on disk, while those added with AddBytes carry their
    // content in memory, so one image covers both kinds of source.
    top->AddFile(u"plain file.txt", onDisk);
    TreeStorage* folder = top->AddFolder(u"Ünïcödé 文件");
    folder->AddBytes(u"empty", "");
    folder->AddBytes(u"random.bin", random);
    folder->AddBytes(std::u16string(name103.begin(), name103.end()), "x");
    folder->AddFolder(u"empty folder");
    TreeStorage* deep = folder;
    // Builds level0 to level9 inside one another. With the root and the outer folder that makes
    // twelve levels, more than the eight plain ISO 9660 allows.
    for (int level = 0; level < 10; ++level) deep = deep->AddFolder(u"level" + std::u16string(1, u'0' + level));
    deep->AddBytes(u"bottom.txt", "deep");
    ASSERT_EQ(S_OK, engine.SetVolumeName(u"MY LABEL"));
    ASSERT_EQ(S_OK, engine.Stage(top));
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));

    std::string listing = ListImage(target);
    EXPECT_NE(std::string::npos, listing.find("volume MY LABEL\n")) << listing;
    EXPECT_NE(std::string::npos, listing.find("file /plain file.txt 5 " + Sha256("hello"))) << listing;
    EXPECT_NE(std::string::npos, listing.find("file /Ünïcödé 文件/random.bin 300000 " + Sha256(random)));
    EXPECT_NE(std::string::npos, listing.find("file /Ünïcödé 文件/empty 0 " + Sha256("")));
    EXPECT_NE(std::string::npos, listing.find("file /Ünïcödé 文件/" + name103 + " 1 "));
    EXPECT_NE(std::string::npos, listing.find("dir /Ünïcödé 文件/empty folder\n"));
    EXPECT_NE(std::string::npos,
              listing.find("/level0/level1/level2/level3/level4/level5/level6/level7/level8/level9/bottom.txt 4"));
    // No boot image was set, so the disc must carry no boot entry.
    EXPECT_EQ(std::string::npos, listing.find("boot "));
}

TEST_F(ImageRun, ReportsProgressInOrderAndClearsTheStagedContent) {
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(u"a.bin", std::string(1 << 20, 'a'));
    ASSERT_EQ(S_OK, engine.Stage(top));
    EXPECT_EQ("Add 1/1", sink.log.back());
    // Drops the staging event, so that the log's front is the first event of the recording itself.
    sink.log.clear();
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, TRUE));
    // Stops the test when the log is too short, as the lines below index its second and its last
    // but one entries.
    ASSERT_GE(sink.log.size(), 4u);
    EXPECT_EQ("PreparingBurn", sink.log.front());
    // Compares the eight characters of "Block 0/" and leaves out the total, which depends on the
    // size of the image.
    EXPECT_EQ("Block 0/", sink.log[1].substr(0, 8));
    EXPECT_EQ("ClosingDisc", sink.log[sink.log.size() - 2]);
    EXPECT_EQ("BurnComplete 00000000", sink.log.back());
    LONG free = 0, used = 0;
    EXPECT_EQ(S_OK, engine.joliet->GetTotalDataBlocks(&free));
    EXPECT_EQ(S_OK, engine.joliet->GetUsedDataBlocks(&used));
    EXPECT_EQ(0, free);  // the disc now holds data
    // The megabyte staged is just 512 blocks, yet after recording the whole disc counts as used
    // and nothing as free.
    EXPECT_EQ(360000, used);
}

TEST_F(ImageRun, StagingCountsAgainstTheBlankDisc) {
    LONG free = 0, used = 0, size = 0;
    EXPECT_EQ(S_OK, engine.joliet->GetTotalDataBlocks(&free));
    EXPECT_EQ(S_OK, engine.joliet->GetUsedDataBlocks(&used));
    EXPECT_EQ(S_OK, engine.joliet->GetDataBlockSize(&size));
    EXPECT_EQ(360000, free);
    EXPECT_EQ(0, used);
    EXPECT_EQ(2048, size);
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(u"a.bin", std::string(100 * 2048, 'a'));
    ASSERT_EQ(S_OK, engine.Stage(top));
    EXPECT_EQ(S_OK, engine.joliet->GetTotalDataBlocks(&free));
    EXPECT_EQ(S_OK, engine.joliet->GetUsedDataBlocks(&used));
    // The file fills exactly 100 blocks, so at most 359900 stay free. The lower bound allows the
    // file system's own structures fewer than 100 blocks on top.
    EXPECT_LE(free, 360000 - 100);
    EXPECT_GT(free, 360000 - 200);
    // Used and free blocks are complements: what staging takes from one it adds to the other.
    EXPECT_EQ(360000, free + used);
}

TEST_F(ImageRun, LaterElementOfTheSameNameReplacesTheEarlier) {
    TreeStorage* first = TreeStorage::Create();
    first->AddFolder(u"same")->AddBytes(u"old.txt", "old");
    ASSERT_EQ(S_OK, engine.Stage(first));
    TreeStorage* second = TreeStorage::Create();
    // A file takes the place of a folder of the same name, and the folder's content goes with it:
    // old.txt must be missing from the listing.
    second->AddBytes(u"same", "new");
    ASSERT_EQ(S_OK, engine.Stage(second));
    TreeStorage* third = TreeStorage::Create();
    third->AddBytes(u"same", "again");
    // A zero second argument forbids replacing, so the name clash is an error and the bytes of
    // "new" stay staged.
    EXPECT_EQ(IMAPI_E_FILEEXISTS, engine.joliet->AddData(third, 0));
    third->Release();
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string listing = ListImage(target);
    EXPECT_NE(std::string::npos, listing.find("file /same 3 " + Sha256("new"))) << listing;
    EXPECT_EQ(std::string::npos, listing.find("old.txt")) << listing;
}

// Elements staged one at a time in no order, then many at once among them: each is kept under its
// name, the newest bytes of a name win, and every kept name refuses an element that may not replace it.
// (The fake storage opens the first element of a name, so one storage never holds a name twice here.)
TEST_F(ImageRun, ElementsStagedSinglyAndManyAtOnceAreEachKeptUnderTheirNames) {
    // These names arrive unsorted, so the later steps work on content that was not staged in name
    // order.
    for (const char16_t* name : {u"f", u"b", u"d"}) {
        TreeStorage* one = TreeStorage::Create();
        one->AddBytes(name, "old");
        ASSERT_EQ(S_OK, engine.Stage(one));
    }
    // The batch falls all around the names already there: g after them, c between b and d, d on
    // top of an existing one, and a before them.
    TreeStorage* many = TreeStorage::Create();
    many->AddBytes(u"g", "new g");
    many->AddBytes(u"c", "new c");
    many->AddBytes(u"d", "new d");
    many->AddBytes(u"a", "new a");
    ASSERT_EQ(S_OK, engine.Stage(many));
    // A clash is reported when the name is found, so this asks for each kept name in turn and
    // shows that none was lost among the others.
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"f", u"g"}) {
        TreeStorage* clash = TreeStorage::Create();
        clash->AddBytes(name, "refused");
        EXPECT_EQ(IMAPI_E_FILEEXISTS, engine.joliet->AddData(clash, 0)) << static_cast<char>(name[0]);
        clash->Release();
    }
    // The name e is still free, so the same call that refuses a clash accepts it, between d and f.
    TreeStorage* fresh = TreeStorage::Create();
    fresh->AddBytes(u"e", "e");
    EXPECT_EQ(S_OK, engine.joliet->AddData(fresh, 0));
    fresh->Release();
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string listing = ListImage(target);
    const std::pair<const char*, const char*> expected[] = {
        {"a", "new a"}, {"b", "old"}, {"c", "new c"}, {"d", "new d"}, {"e", "e"}, {"f", "old"}, {"g", "new g"},
    };
    for (const auto& file : expected) {
        // For the name a this gives "file /a 5 " and the digest of "new a". b and f keep "old", as
        // the batch did not hold them.
        std::string line = std::string("file /") + file.first + " " + std::to_string(strlen(file.second)) + " " +
                           Sha256(file.second);
        EXPECT_NE(std::string::npos, listing.find(line)) << line << "\n" << listing;
    }
    EXPECT_EQ(std::string::npos, listing.find("refused")) << listing;
}

TEST_F(ImageRun, NameLongerThan103CharactersIsRefusedAndNamed) {
    TreeStorage* top = TreeStorage::Create();
    // A valid element comes first, to show that one bad name refuses the whole storage and not
    // just the element that bears it.
    top->AddBytes(u"fine", "kept out too");
    top->AddBytes(std::u16string(104, u'L'), "x");
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_BADJOLIETNAME, engine.Stage(top));
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find(std::string(104, 'L'))) << diagnostics;
    EXPECT_NE(std::string::npos, diagnostics.find("104")) << diagnostics;
    // Starts at -1, so that the zero below must come from the call.
    LONG used = -1;
    engine.joliet->GetUsedDataBlocks(&used);
    EXPECT_EQ(0, used);  // nothing of the refused storage was staged
}

TEST_F(ImageRun, SourceThatVanishesBeforeRecordingFailsClearly) {
    std::string source = dir.WriteFile("src/gone.txt", "soon gone");
    TreeStorage* top = TreeStorage::Create();
    top->AddFile(u"gone.txt", source);
    ASSERT_EQ(S_OK, engine.Stage(top));
    // Staging kept the path and not the bytes, so the loss shows when the recording comes to read
    // the file.
    unlink(source.c_str());
    DiagnosticsCaptureBegin();
    HRESULT hr = engine.master->RecordDisc(FALSE, FALSE);
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr);
    EXPECT_NE(std::string::npos, diagnostics.find("gone.txt")) << diagnostics;
    // The sink hears of the end of a failed recording too, with the same code that RecordDisc
    // returns.
    EXPECT_EQ("BurnComplete 80040218", sink.log.back());
    struct stat info;
    // The target must not exist at all: a failed recording leaves no partial image behind.
    EXPECT_NE(0, stat(target.c_str(), &info));
}

TEST_F(ImageRun, SourceThatCannotBeReadFailsInsteadOfWritingZeros) {
    std::string source = dir.WriteFile("src/changing.bin", std::string(10000, 'c'));
    TreeStorage* top = TreeStorage::Create();
    top->AddFile(u"changing.bin", source);
    ASSERT_EQ(S_OK, engine.Stage(top));
    // Even root cannot read a folder as a file.
    unlink(source.c_str());
    // A folder now stands under the staged path, so the path is still there and it is the reading
    // that fails.
    mkdir(source.c_str(), 0755);
    DiagnosticsCaptureBegin();
    HRESULT hr = engine.master->RecordDisc(FALSE, FALSE);
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr) << diagnostics;
    EXPECT_NE(std::string::npos, diagnostics.find("changing.bin")) << diagnostics;
    struct stat info;
    EXPECT_NE(0, stat(target.c_str(), &info));
}

TEST_F(ImageRun, SourceThatGrewSinceStagingIsRecordedAsItIsNow) {
    std::string source = dir.WriteFile("src/growing.bin", std::string(10000, 'c'));
    TreeStorage* top = TreeStorage::Create();
    top->AddFile(u"growing.bin", source);
    ASSERT_EQ(S_OK, engine.Stage(top));
    // The temporary stream closes at the end of this statement, so all 15000 bytes are in the file
    // before the recording starts. Size and digest must both follow the grown file, not the 10000
    // bytes seen at staging.
    std::ofstream(source, std::ios::app) << std::string(5000, 'd');
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string listing = ListImage(target);
    EXPECT_NE(std::string::npos,
              listing.find("file /growing.bin 15000 " + Sha256(std::string(10000, 'c') + std::string(5000, 'd'))))
        << listing;
}

TEST_F(ImageRun, CancelStopsTheRecordingAndLeavesTheDiscAsItWas) {
    // Creates the target as an empty file, so that the checks at the end can tell an untouched
    // disc from a removed one.
    std::ofstream(target) << "";
    TreeStorage* top = TreeStorage::Create();
    // 8 MiB is 4096 sectors, enough that plenty is left to write when the sink cancels after one
    // block.
    top->AddBytes(u"big.bin", std::string(8u << 20, 'b'));
    ASSERT_EQ(S_OK, engine.Stage(top));
    sink.cancelAfterBlocks = 1;
    EXPECT_EQ(IMAPI_E_USERABORT, engine.master->RecordDisc(FALSE, FALSE));
    EXPECT_EQ("BurnComplete 8004020d", sink.log.back());
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0, info.st_size);
}

TEST_F(ImageRun, LongLabelIsShortenedWithAWarning) {
    DiagnosticsCaptureBegin();
    // Shortening is no failure: the call succeeds and warns at once. The 26 letters are cut to the
    // first 16, A to P, and the quote after P in the expected text shows that the label ends
    // there.
    ASSERT_EQ(S_OK, engine.SetVolumeName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find("ABCDEFGHIJKLMNOP\"")) << diagnostics;
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(u"a", "a");
    ASSERT_EQ(S_OK, engine.Stage(top));
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    EXPECT_NE(std::string::npos, ListImage(target).find("volume ABCDEFGHIJKLMNOP\n"));
}

// Characters outside the basic plane stay in the Joliet label as surrogate pairs, as they do in
// names; a label is cut to what Joliet holds without splitting a pair, and the warning names the
// label the disc carries.
TEST_F(ImageRun, LabelsKeepCharactersOutsideTheBasicPlane) {
    // One character, but two UTF-16 units. Nine of them make 18 units and are cut to eight, which
    // fill the 16 a label holds. Fifteen letters and one of these make 17, and a cut at 16 would
    // split the pair, so just the letters stay.
    const std::u16string emoji = u"\U0001F600";
    const std::string smile = "\xF0\x9F\x98\x80";
    std::u16string nine;
    std::string eight;
    for (int i = 0; i < 9; ++i) nine += emoji;
    for (int i = 0; i < 8; ++i) eight += smile;
    const struct {
        std::u16string label;
        std::string volume;      // as an independent reader finds it in the Joliet descriptor
        std::string diagnostic;  // empty: none
    } cases[] = {
        {emoji + u"ok", smile + "ok", ""},
        {nine, eight, "the disc is labelled \"" + eight + "\"\n"},
        {u"ABCDEFGHIJKLMNO" + emoji, "ABCDEFGHIJKLMNO", "the disc is labelled \"ABCDEFGHIJKLMNO\"\n"},
    };
    for (const auto& c : cases) {
        DiagnosticsCaptureBegin();
        ASSERT_EQ(S_OK, engine.SetVolumeName(c.label.c_str()));
        std::string diagnostics = DiagnosticsCaptureEnd();
        // A label that fits must cause no output at all, so this case compares the whole text
        // instead of searching it.
        if (c.diagnostic.empty())
            EXPECT_EQ("", diagnostics);
        else
            EXPECT_NE(std::string::npos, diagnostics.find(c.diagnostic)) << diagnostics;
        TreeStorage* top = TreeStorage::Create();
        top->AddBytes(u"a", "a");
        ASSERT_EQ(S_OK, engine.Stage(top));
        unlink(target.c_str());  // a blank disc for each case
        ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
        EXPECT_NE(std::string::npos, ListImage(target).find("volume " + c.volume + "\n")) << c.volume;
    }
}

// Each case pairs a kind of emulation with an image size it accepts and the El Torito media type
// expected on the disc: 1, 2 and 3 for the floppy sizes, 0 for no emulation.
TEST_F(ImageRun, FloppyBootImageBecomesAHiddenElToritoEntry) {
    struct Case {
        uint8_t emulation;
        size_t size;
        int mediaType;
    } cases[] = {{1, 1228800, 1}, {2, 1474560, 2}, {3, 2949120, 3}, {0, 4 * 2048, 0}};
    for (const Case& c : cases) {
        // The last round's recording filled the disc, so each case starts again with a blank one.
        unlink(target.c_str());
        ASSERT_EQ(S_OK, engine.SetBoot(c.emulation, std::string(c.size, '\x55')));
        TreeStorage* top = TreeStorage::Create();
        top->AddBytes(u"readme.txt", "boot");
        ASSERT_EQ(S_OK, engine.Stage(top));
        ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
        std::string listing = ListImage(target);
        // The second number on the boot line is the media type, so the first case looks for "boot
        // 0 1 ".
        EXPECT_NE(std::string::npos, listing.find("boot 0 " + std::to_string(c.mediaType) + " ")) << listing;
        if (c.emulation == 0) {
            EXPECT_NE(std::string::npos, listing.find("boot 0 0 4\n")) << listing;
        }
        EXPECT_EQ(std::string::npos, listing.find("boot-")) << listing;  // image and catalog hidden
        EXPECT_NE(std::string::npos, listing.find("file /readme.txt 4 ")) << listing;
    }
}

// The cases are empty images, one 512 bytes short of its floppy size, one whose size belongs to
// emulation 2 but is given as 1, and an emulation number that is not among the accepted ones.
TEST_F(ImageRun, BootRequestWithoutAFittingImageIsRefused) {
    struct Case {
        uint8_t emulation;
        size_t size;
    } cases[] = {{0, 0}, {2, 0}, {2, 1474560 - 512}, {1, 1474560}, {7, 2048}};
    for (const Case& c : cases) {
        DiagnosticsCaptureBegin();
        // The refusal comes from SetBoot itself, before anything is staged or recorded. The
        // emulation is printed as an int because a uint8_t would come out as a character.
        EXPECT_EQ(IMAPI_E_INVALIDIMAGE, engine.SetBoot(c.emulation, std::string(c.size, 'b')))
            << int(c.emulation) << " " << c.size;
        // Asks that some reason be given, without fixing its wording.
        EXPECT_NE("", DiagnosticsCaptureEnd());
    }
}

}  // namespace
