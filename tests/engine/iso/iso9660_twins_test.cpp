// Files and folders that a reader of the plain ISO 9660 tree alone would show under one name, and
// the renamed records written into the image as it passes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/imapi/iso/iso9660_renaming.h"
#include "platform/imapi/iso/iso9660_twins.h"
#include "support/iso9660_records.h"

namespace {

TEST(Iso9660Twins, ReaderDropsTheVersionAndTheDotBeforeItAndShowsLowerCase) {
    EXPECT_EQ("readme", ReaderIso9660Name("README.;1"));
    EXPECT_EQ("readme", ReaderIso9660Name("README"));
    EXPECT_EQ("a.txt", ReaderIso9660Name("A.TXT;1"));
    EXPECT_EQ("a_", ReaderIso9660Name("A_.;1"));
}

TEST(Iso9660Twins, TheFileAfterAFolderOfItsNameTakesTheFirstFreeNumberAtTheEndOfItsBase) {
    struct Case {
        std::vector<Iso9660Entry> entries;
        std::vector<std::string> renamed;
    } cases[] = {
        // Nothing meets: nothing changes.
        {{{"README.;1", false}, {"DOCS", true}, {"A.TXT;1", false}, {"A_TXT", true}}, {"", "", "", ""}},
        {{{"README", true}, {"README.;1", false}}, {"", "READM1.;1"}},
        // In whatever order libisofs hands them over, the file is the one renamed.
        {{{"README.;1", false}, {"README", true}}, {"READM1.;1", ""}},
        // Numbers that a name of the folder shows already are passed by, folder or file.
        {{{"README", true}, {"README.;1", false}, {"READM1.;1", false}, {"READM2", true}},
         {"", "READM3.;1", "", ""}},
        // A one-letter base gives way whole; a name ending in a dot is shown without it too.
        {{{"A", true}, {"A.;1", false}}, {"", "1.;1"}},
        {{{"X_", true}, {"X_.;1", false}}, {"", "X1.;1"}},
        // Identifiers that came out equal are numbered by libisofs itself: left alone.
        {{{"README", true}, {"README.;1", false}, {"B.;1", false}, {"B.;1", false}}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const Iso9660Entry& entry : c.entries) shown += entry.identifier + " ";
        EXPECT_EQ(c.renamed, RenameIso9660Twins(c.entries)) << shown;
    }
}

constexpr size_t kBlock = 2048;

size_t Record(uint8_t* block, size_t at, const std::string& identifier, uint32_t extent, uint32_t size, bool folder) {
    return WriteIso9660Record(block, at, identifier, extent, size, folder ? 2 : 0);
}

// Blocks 0..23: the primary descriptor (block 16) with the root at block 20, the root holding the
// folder SUB (block 21) and a file DATA.;1, and SUB holding the folder DATA (block 22) and a file
// DATA.;1 stored in two extents (two records).
std::vector<uint8_t> Image() {
    std::vector<uint8_t> image(24 * kBlock, 0);
    WritePrimaryDescriptor(image.data() + 16 * kBlock, 20);
    uint8_t* root = image.data() + 20 * kBlock;
    size_t at = Record(root, 0, std::string(1, '\0'), 20, kBlock, true);
    at = Record(root, at, std::string(1, '\1'), 20, kBlock, true);
    at = Record(root, at, "DATA.;1", 23, 5, false);
    Record(root, at, "SUB", 21, kBlock, true);
    uint8_t* sub = image.data() + 21 * kBlock;
    at = Record(sub, 0, std::string(1, '\0'), 21, kBlock, true);
    at = Record(sub, at, std::string(1, '\1'), 20, kBlock, true);
    at = Record(sub, at, "DATA", 22, kBlock, true);
    at = Record(sub, at, "DATA.;1", 23, 5, false);
    Record(sub, at, "DATA.;1", 23, 5, false);
    return image;
}

std::vector<std::string> Identifiers(const std::vector<uint8_t>& image, size_t block) {
    std::vector<std::string> identifiers;
    const uint8_t* bytes = image.data() + block * kBlock;
    for (size_t at = 0; bytes[at] != 0; at += bytes[at])
        identifiers.emplace_back(reinterpret_cast<const char*>(bytes + at + 33), bytes[at + 32]);
    return identifiers;
}

TEST(Iso9660Renaming, RenamesTheRecordsOfItsFolderFoundByFollowingTheTree) {
    for (size_t readBlocks : {size_t{1}, size_t{3}, size_t{24}}) {
        std::vector<uint8_t> image = Image();
        Iso9660Renaming renaming;
        renaming.Rename("/SUB", "DATA.;1", "DAT1.;1");
        for (size_t block = 0; block < 24; block += readBlocks)
            renaming.Patch(block * kBlock, image.data() + block * kBlock, std::min(readBlocks, 24 - block) * kBlock);
        const std::vector<std::string> sub = {std::string(1, '\0'), std::string(1, '\1'), "DATA", "DAT1.;1", "DAT1.;1"};
        EXPECT_EQ(sub, Identifiers(image, 21)) << readBlocks << " blocks a read";
        // The root's file of the same identifier is another folder's: it stays.
        EXPECT_EQ("DATA.;1", Identifiers(image, 20)[2]) << readBlocks << " blocks a read";
    }
}

TEST(Iso9660Renaming, ChangesNothingWithoutRenamesOrAnIdentifierOfTheSameLength) {
    const std::vector<uint8_t> original = Image();
    std::vector<uint8_t> image = original;
    Iso9660Renaming().Patch(0, image.data(), image.size());
    EXPECT_EQ(original, image);
    Iso9660Renaming longer;
    longer.Rename("/SUB", "DATA.;1", "DATA1.;1");
    longer.Patch(0, image.data(), image.size());
    EXPECT_EQ(original, image);
}

}  // namespace
