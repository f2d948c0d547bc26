#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "platform/folder_storage_helpers.h"
#include "staging/folder_binding.h"
#include "support/temp_dir.h"

// What the listing of the folder bound for earlier paths may vouch for: a file or folder it found
// whole, spelled exactly so, in that folder; anything else is for the file system to answer.
TEST(FolderBinding, VouchesOnlyForWhatItsListingFoundWholeInItsFolder) {
    TempDir dir;
    dir.WriteFile("file.txt", "x");
    dir.WriteFile("other/file.txt", "x");
    ASSERT_EQ(0, symlink("file.txt", (dir.path() + "/link").c_str()));
    ASSERT_EQ(0, symlink("missing", (dir.path() + "/dangling").c_str()));
    ASSERT_EQ(0, mkfifo((dir.path() + "/fifo").c_str(), 0644));
    const std::u16string folder = Wide(dir.path());
    FolderBinding binding;
    EXPECT_FALSE(binding.Lists(folder.c_str(), u"file.txt"));  // nothing bound yet
    ASSERT_EQ(binding.Bind(folder.c_str()), S_OK);
    dir.WriteFile("late.txt", "x");  // after the listing
    const struct {
        std::u16string folder;
        const char16_t* name;
        bool listed;
    } cases[] = {
        {folder, u"file.txt", true},   {folder, u"other", true},     {folder, u"link", true},
        {folder, u"FILE.TXT", false},  {folder, u"dangling", false}, {folder, u"fifo", false},
        {folder, u"late.txt", false},  {folder, u"missing", false},  {folder, u"", false},
        {folder + u"/other", u"file.txt", false},  // another folder: bound only when its path comes
        {folder + u"/", u"file.txt", false},       // spelled otherwise: not taken for the same
    };
    for (const auto& c : cases) EXPECT_EQ(binding.Lists(c.folder.c_str(), c.name), c.listed) << Narrow(c.name);

    // Binding afresh lists afresh; a failed bind leaves nothing bound.
    ASSERT_EQ(binding.Bind(folder.c_str()), S_OK);
    EXPECT_TRUE(binding.Lists(folder.c_str(), u"late.txt"));
    const std::u16string missing = folder + u"/missing";
    EXPECT_EQ(binding.Bind(missing.c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(binding.Storage(), nullptr);
    EXPECT_EQ(binding.NewPass(), nullptr);
    EXPECT_FALSE(binding.Lists(folder.c_str(), u"file.txt"));
}

// Each path's storage gets a pass of its own from the listing's start, however far an earlier
// one went.
TEST(FolderBinding, HandsOutPassesFromTheListingsStart) {
    TempDir dir;
    dir.WriteFile("a", "");
    dir.WriteFile("b", "");
    FolderBinding binding;
    ASSERT_EQ(binding.Bind(Wide(dir.path()).c_str()), S_OK);
    ASSERT_NE(binding.Storage(), nullptr);
    for (int i = 0; i < 2; ++i) {
        IEnumSTATSTG* pass = binding.NewPass();
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(Names(Drain(pass)), (std::vector<std::string>{"a", "b"}));
        pass->Release();
    }
}
