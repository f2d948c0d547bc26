#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "folder_storage_helpers.h"
#include "platform/folder_seek.h"
#include "support/temp_dir.h"

namespace {

using NameList = std::vector<std::string>;

// In NTFS order, names compared upper-cased: U+0131 (dotless i) upper-cases to I and U+017F (long s)
// to S, so each sorts level with the ASCII letter; U+00C4 and U+00E4 sort level with each other,
// after every ASCII name.
const char* const kFolder[] = {"A.txt", "a.txt", "ab", "b", "I", "i", "\xC4\xB1", "s", "\xC5\xBF", "z", "\xC3\x84", "\xC3\xA4"};

struct Seekable {
    IStorage* storage = nullptr;
    IEnumSTATSTG* enumerator = nullptr;
    IFolderSeek* seek = nullptr;
    explicit Seekable(const std::string& folder) {
        storage = BindFolder(folder);
        EXPECT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
        EXPECT_EQ(enumerator->QueryInterface(IID_IFolderSeek, reinterpret_cast<void**>(&seek)), S_OK);
    }
    ~Seekable() {
        seek->Release();
        enumerator->Release();
        storage->Release();
    }
    HRESULT SkipTo(std::initializer_list<const char*> names) {
        std::vector<std::u16string> wide;
        for (const char* name : names) wide.push_back(Wide(name));
        std::vector<LPCOLESTR> pointers;
        for (const std::u16string& name : wide) pointers.push_back(name.c_str());
        return seek->SkipToNames(static_cast<ULONG>(pointers.size()), pointers.data());
    }
    std::string NextName() {
        STATSTG stat;
        ULONG fetched = 0;
        if (enumerator->Next(1, &stat, &fetched) != S_OK || fetched != 1) return "(end)";
        std::string name = Narrow(stat.pwcsName);
        CoTaskMemFree(stat.pwcsName);
        return name;
    }
};

}  // namespace

TEST(FolderSeek, SkipsToTheFirstEntryLevelWithTheLowestNameUpperCased) {
    TempDir dir;
    for (const char* name : kFolder) dir.WriteFile(name, "");
    {
        Seekable whole(dir.path());
        NameList order;
        for (std::string name = whole.NextName(); name != "(end)"; name = whole.NextName()) order.push_back(name);
        ASSERT_EQ(order, NameList(std::begin(kFolder), std::end(kFolder)));  // the order the cases below assume
    }
    struct Case {
        std::initializer_list<const char*> names;
        const char* next;
    } cases[] = {
        {{"a.TXT"}, "A.txt"},  // the whole run of case siblings, the upper-case one first
        {{"A.txt"}, "A.txt"},
        {{"AB"}, "ab"},
        {{"aa"}, "ab"},  // between entries: the next one up
        {{"i"}, "I"},
        {{"\xC4\xB1"}, "I"},  // dotless i is level with I and i
        {{"S"}, "s"},
        {{"\xC5\xBF"}, "s"},
        {{"\xC3\xA4"}, "\xC3\x84"},
        {{"zz"}, "\xC3\x84"},
        {{"\xC3\xBF"}, "(end)"},  // U+00FF upper-cases to U+0178, past every entry
        {{""}, "A.txt"},
        {{"s", "b", "zz"}, "b"},  // the lowest of several
        {{}, "A.txt"},            // none: stays
    };
    for (const Case& c : cases) {
        Seekable folder(dir.path());
        EXPECT_EQ(folder.SkipTo(c.names), S_OK);
        EXPECT_EQ(folder.NextName(), c.next) << (c.names.size() ? *c.names.begin() : "(none)");
    }
}

TEST(FolderSeek, NeverMovesBackAndRefusesMissingNames) {
    TempDir dir;
    for (const char* name : kFolder) dir.WriteFile(name, "");
    Seekable folder(dir.path());
    ASSERT_EQ(folder.SkipTo({"s"}), S_OK);
    EXPECT_EQ(folder.NextName(), "s");
    EXPECT_EQ(folder.SkipTo({"a"}), S_OK);
    EXPECT_EQ(folder.NextName(), "\xC5\xBF");
    EXPECT_EQ(folder.seek->SkipToNames(1, nullptr), E_INVALIDARG);
    LPCOLESTR missing[] = {u"z", nullptr};
    EXPECT_EQ(folder.seek->SkipToNames(2, missing), E_INVALIDARG);
    EXPECT_EQ(folder.NextName(), "z");  // a refused call moves nothing
    EXPECT_EQ(folder.enumerator->Reset(), S_OK);
    EXPECT_EQ(folder.NextName(), "A.txt");
}

TEST(FolderSeek, TellsWhetherAnEntryIsSpelledExactlySo) {
    TempDir dir;
    for (const char* name : kFolder) dir.WriteFile(name, "");
    Seekable folder(dir.path());
    ASSERT_EQ(folder.SkipTo({"z"}), S_OK);  // the position plays no part
    struct Case {
        const char* name;
        BOOL held;
    } cases[] = {
        {"A.txt", TRUE}, {"a.txt", TRUE}, {"A.TXT", FALSE}, {"AB", FALSE}, {"ab", TRUE},
        {"\xC4\xB1", TRUE}, {"\xC5\xBF", TRUE}, {"S", FALSE}, {"\xC3\x84", TRUE}, {"\xC3\xA4", TRUE},
        {"\xC3\xBF", FALSE}, {"", FALSE}, {"A.txt~", FALSE},
    };
    for (const Case& c : cases) {
        BOOL held = !c.held;
        std::u16string name = Wide(c.name);
        EXPECT_EQ(folder.seek->HoldsName(name.c_str(), &held), S_OK);
        EXPECT_EQ(held, c.held) << c.name;
    }
    BOOL held = FALSE;
    EXPECT_EQ(folder.seek->HoldsName(nullptr, &held), E_INVALIDARG);
    EXPECT_EQ(folder.seek->HoldsName(u"z", nullptr), E_INVALIDARG);
    EXPECT_EQ(folder.NextName(), "z");
}

// The listing's look at each file is kept for its reader, exactly as the file system told it: the
// file spelled exactly so among its case siblings, and nothing for a folder or an absent name.
TEST(FolderSeek, TellsWhatTheListingFoundAboutAFile) {
    TempDir dir;
    for (const char* name : kFolder) dir.WriteFile(name, name);
    dir.MakeDir("folder");
    std::string runnable = dir.WriteFile("run", "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(runnable.c_str(), 0755));
    Seekable folder(dir.path());
    for (const char* name : {"A.txt", "a.txt", "\xC4\xB1", "run"}) {
        struct stat info;
        ASSERT_EQ(0, stat((dir.path() + "/" + name).c_str(), &info)) << name;
        ListedFileFacts facts;
        ASSERT_EQ(folder.seek->FactsOf(Wide(name).c_str(), &facts), S_OK) << name;
        EXPECT_EQ(facts.size, static_cast<uint64_t>(info.st_size)) << name;
        EXPECT_EQ(facts.device, static_cast<uint64_t>(info.st_dev)) << name;
        EXPECT_EQ(facts.inode, static_cast<uint64_t>(info.st_ino)) << name;
        EXPECT_EQ(facts.modifiedSeconds, info.st_mtim.tv_sec) << name;
        EXPECT_EQ(facts.modifiedNanoseconds, static_cast<uint32_t>(info.st_mtim.tv_nsec)) << name;
        EXPECT_EQ(facts.changedSeconds, info.st_ctim.tv_sec) << name;
        EXPECT_EQ(facts.changedNanoseconds, static_cast<uint32_t>(info.st_ctim.tv_nsec)) << name;
        EXPECT_EQ(facts.executable, std::string(name) == "run") << name;
    }
    ListedFileFacts facts;
    for (const char* name : {"folder", "A.TXT", "missing", ""})
        EXPECT_EQ(folder.seek->FactsOf(Wide(name).c_str(), &facts), S_FALSE) << name;
    EXPECT_EQ(folder.seek->FactsOf(nullptr, &facts), E_INVALIDARG);
    // Asked about the entry just delivered, or about any other, wherever the walk stands.
    ASSERT_EQ(folder.NextName(), "A.txt");
    for (const char* name : {"A.txt", "a.txt", "ab", "A.txt"}) {
        ASSERT_EQ(folder.seek->FactsOf(Wide(name).c_str(), &facts), S_OK) << name;
        EXPECT_EQ(facts.size, strlen(name)) << name;
    }
    EXPECT_EQ(folder.seek->FactsOf(u"A.TXT", &facts), S_FALSE);
}

// What the listing made of each entry, spelled exactly so: what can go onto a disc as a file or a
// folder (a link as what it leads to), and what it skipped; nothing for a name it does not hold.
TEST(FolderSeek, TellsTheTypeTheListingGaveAnEntry) {
    TempDir dir;
    dir.WriteFile("a.txt", "a");
    dir.MakeDir("folder");
    ASSERT_EQ(0, symlink("a.txt", (dir.path() + "/to-file").c_str()));
    ASSERT_EQ(0, symlink("folder", (dir.path() + "/to-folder").c_str()));
    ASSERT_EQ(0, symlink("missing", (dir.path() + "/dangling").c_str()));
    ASSERT_EQ(0, mkfifo((dir.path() + "/fifo").c_str(), 0644));
    Seekable folder(dir.path());
    const struct {
        const char* name;
        HRESULT result;
        DWORD type;
    } cases[] = {
        {"a.txt", S_OK, STGTY_STREAM},     {"to-file", S_OK, STGTY_STREAM},  {"folder", S_OK, STGTY_STORAGE},
        {"to-folder", S_OK, STGTY_STORAGE}, {"dangling", S_OK, STGTY_SKIPPED}, {"fifo", S_OK, STGTY_SKIPPED},
        {"A.TXT", S_FALSE, 0},              {"missing", S_FALSE, 0},          {"", S_FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD type = 0;
        EXPECT_EQ(folder.seek->TypeOf(Wide(c.name).c_str(), &type), c.result) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    DWORD type = 0;
    EXPECT_EQ(folder.seek->TypeOf(nullptr, &type), E_INVALIDARG);
    EXPECT_EQ(folder.seek->TypeOf(u"a.txt", nullptr), E_INVALIDARG);
}
