#include <gtest/gtest.h>

#include <sys/stat.h>

#include <windows.h>

#include "platform/com_object.h"
#include "platform/folder_storage_helpers.h"
#include "staging/selective_storage.h"
#include "support/stub_storage.h"
#include "support/temp_dir.h"

namespace {

// A selective storage over `folder` letting through `chosen`, holding the first reference.
struct Selection {
    CSelectiveStorage storage;
    HRESULT bound;
    Selection(const std::string& folder, std::initializer_list<const char*> chosen) {
        storage.AddRef();
        bound = storage.BindFolder(Wide(folder).c_str());
        for (const char* name : chosen) storage.AddChosenName(Wide(name).c_str());
    }
    std::vector<std::string> List() {
        IEnumSTATSTG* enumerator = nullptr;
        EXPECT_EQ(storage.EnumElements(0, nullptr, 0, &enumerator), S_OK);
        std::vector<std::string> names = Names(Drain(enumerator));
        enumerator->Release();
        return names;
    }
};

using NameList = std::vector<std::string>;

}  // namespace

TEST(SelectiveStorage, LetsThroughChosenNamesWithAsciiCaseFolded) {
    TempDir dir;
    for (const char* name : {"abc.txt", "other.txt", "\xC3\xA4.txt", "x\xC3\xA4", "@1", "[2"}) dir.WriteFile(name, "");
    struct Case {
        std::initializer_list<const char*> chosen;
        NameList expected;
    } cases[] = {
        {{"ABC.TXT"}, {"abc.txt"}},
        {{"\xC3\x84.txt"}, {}},  // U+00C4 chosen, U+00E4 in the folder: not folded
        {{"X\xC3\xA4"}, {"x\xC3\xA4"}},
        {{"abc.txt", "other.txt"}, {"abc.txt", "other.txt"}},
        {{"abc.txt", "ABC.txt"}, {"abc.txt"}},  // chosen twice, delivered once
        {{"abc"}, {}},
        {{"`1"}, {}},  // differs from "@1" as 'a' differs from 'A', but is no letter
        {{"{2"}, {}},
        {{"@1", "[2"}, {"@1", "[2"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Selection selection(dir.path(), c.chosen);
        ASSERT_EQ(selection.bound, S_OK);
        EXPECT_EQ(selection.List(), c.expected) << (c.chosen.size() ? *c.chosen.begin() : "(none)");
    }
}

TEST(SelectiveStorage, NextFillsSlotsUpToCelt) {
    TempDir dir;
    for (const char* name : {"a", "b", "c", "d"}) dir.WriteFile(name, "");
    Selection selection(dir.path(), {"b", "d"});
    IEnumSTATSTG* enumerator = nullptr;
    selection.storage.EnumElements(0, nullptr, 0, &enumerator);
    STATSTG slots[3] = {};
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(0, slots, &fetched), E_INVALIDARG);
    EXPECT_EQ(fetched, 7u);
    EXPECT_EQ(enumerator->Next(3, slots, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Narrow(slots[0].pwcsName), "b");
    EXPECT_EQ(Narrow(slots[1].pwcsName), "d");
    CoTaskMemFree(slots[0].pwcsName);
    CoTaskMemFree(slots[1].pwcsName);
    EXPECT_EQ(enumerator->Next(1, slots, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Skip(1), E_NOTIMPL);
    IEnumSTATSTG* clone = reinterpret_cast<IEnumSTATSTG*>(1);
    EXPECT_EQ(enumerator->Clone(&clone), E_NOTIMPL);
    enumerator->Release();
}

TEST(SelectiveStorage, EveryEnumElementsContinuesTheOneEnumeration) {
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, "");
    Selection selection(dir.path(), {"a", "c"});
    IEnumSTATSTG* first = nullptr;
    selection.storage.EnumElements(0, nullptr, 0, &first);
    STATSTG stat;
    ASSERT_EQ(first->Next(1, &stat, nullptr), S_OK);
    EXPECT_EQ(Narrow(stat.pwcsName), "a");
    CoTaskMemFree(stat.pwcsName);
    first->Release();
    EXPECT_EQ(selection.List(), NameList{"c"});
    EXPECT_EQ(selection.List(), NameList{});
    IEnumSTATSTG* again = nullptr;
    selection.storage.EnumElements(7, &stat, 9, &again);  // the reserved arguments are ignored
    EXPECT_EQ(again, static_cast<IEnumSTATSTG*>(&selection.storage));
    EXPECT_EQ(again->Reset(), S_OK);
    again->Release();
    EXPECT_EQ(selection.List(), (NameList{"a", "c"}));
}

TEST(SelectiveStorage, BothBasesShareOneIdentityAndOneCount) {
    TempDir dir;
    Selection selection(dir.path(), {});
    CSelectiveStorage& object = selection.storage;
    IStorage* asStorage = &object;
    IEnumSTATSTG* asEnumerator = &object;

    void* out = nullptr;
    ASSERT_EQ(asEnumerator->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(asStorage));
    ASSERT_EQ(asStorage->QueryInterface(IID_IEnumSTATSTG, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(asEnumerator));
    ASSERT_EQ(asEnumerator->QueryInterface(IID_IStorage, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(asStorage));
    EXPECT_EQ(asStorage->AddRef(), 5u);  // the first reference and three handed out
    EXPECT_EQ(asEnumerator->Release(), 4u);

    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(asEnumerator->QueryInterface(IID_IStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(asStorage->AddRef(), 5u);
    for (int i = 0; i < 4; ++i) asStorage->Release();
}

TEST(SelectiveStorage, ForwardsEverythingElseToTheFolderUnfiltered) {
    TempDir dir;
    dir.WriteFile("parent/chosen.txt", "x");
    dir.WriteFile("parent/hidden/inner.txt", "abc");
    Selection selection(dir.path() + "/parent", {"chosen.txt"});
    STATSTG stat;
    ASSERT_EQ(selection.storage.Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(Narrow(stat.pwcsName), "parent");
    EXPECT_EQ(stat.type, STGTY_STORAGE);
    CoTaskMemFree(stat.pwcsName);

    IStorage* hidden = nullptr;
    ASSERT_EQ(selection.storage.OpenStorage(u"hidden", nullptr, STGM_READ, nullptr, 0, &hidden), S_OK);
    EXPECT_EQ(ListNames(hidden), NameList{"inner.txt"});
    hidden->Release();
    IStream* stream = nullptr;
    EXPECT_EQ(selection.storage.OpenStream(u"missing", nullptr, STGM_READ, 0, &stream), STG_E_FILENOTFOUND);
    EXPECT_EQ(selection.storage.DestroyElement(u"chosen.txt"), STG_E_ACCESSDENIED);
}

// The disc-mastering engine references the chosen files by path when the storage tells its folder's.
TEST(SelectiveStorage, TellsItsFolderPathOnlyWhileItHasAFolderThatDoes) {
    TempDir dir;
    dir.WriteFile("parent/chosen.txt", "x");
    Selection selection(dir.path() + "/parent", {"chosen.txt"});
    IFileSystemPath* path = nullptr;
    ASSERT_EQ(selection.storage.QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path)), S_OK);
    LPCSTR text = nullptr;
    ASSERT_EQ(path->GetAbsolutePath(&text), S_OK);
    EXPECT_EQ(std::string(text), dir.path() + "/parent");
    void* back = nullptr;
    ASSERT_EQ(path->QueryInterface(IID_IStorage, &back), S_OK);  // one object, whichever interface asks
    EXPECT_EQ(back, static_cast<void*>(static_cast<IStorage*>(&selection.storage)));
    static_cast<IStorage*>(back)->Release();
    path->Release();

    selection.storage.Clear();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(selection.storage.QueryInterface(IID_IFileSystemPath, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    Selection unbound(dir.path() + "/missing", {"a"});
    EXPECT_EQ(unbound.storage.QueryInterface(IID_IFileSystemPath, &out), E_NOINTERFACE);
    EXPECT_EQ(path->GetAbsolutePath(&text), E_UNEXPECTED);  // the object lives on in `selection`
}

TEST(SelectiveStorage, WithoutAFolderAnswersFailuresAndAnEmptyEnumeration) {
    TempDir dir;
    Selection selection(dir.path() + "/missing", {"a"});
    EXPECT_EQ(selection.bound, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(selection.List(), NameList{});
    CSelectiveStorage& storage = selection.storage;
    STATSTG stat;
    EXPECT_EQ(storage.Stat(&stat, STATFLAG_DEFAULT), E_UNEXPECTED);
    EXPECT_EQ(static_cast<IEnumSTATSTG&>(storage).Reset(), E_UNEXPECTED);
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(storage.OpenStream(u"a", nullptr, STGM_READ, 0, &stream), E_UNEXPECTED);
    EXPECT_EQ(stream, nullptr);
    IStorage* child = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(storage.OpenStorage(u"a", nullptr, STGM_READ, nullptr, 0, &child), E_UNEXPECTED);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(storage.Commit(0), E_UNEXPECTED);
    EXPECT_EQ(storage.CopyTo(0, nullptr, nullptr, nullptr), E_UNEXPECTED);
}

TEST(SelectiveStorage, ClearDropsTheFolderAndTheNames) {
    TempDir dir;
    dir.WriteFile("a", "");
    Selection selection(dir.path(), {"a"});
    EXPECT_EQ(selection.storage.Clear(), S_OK);
    STATSTG stat;
    EXPECT_EQ(selection.storage.Stat(&stat, STATFLAG_DEFAULT), E_UNEXPECTED);
    EXPECT_EQ(selection.List(), NameList{});  // the enumeration stays, but nothing is chosen
    EXPECT_EQ(selection.storage.AddChosenName(nullptr), E_INVALIDARG);
}

TEST(SelectiveStorage, FreesItselfWhenTheLastReferenceGoes) {
    TempDir dir;
    auto* storage = new CSelectiveStorage();
    EXPECT_EQ(storage->AddRef(), 1u);
    EXPECT_EQ(storage->BindFolder(Wide(dir.path()).c_str()), S_OK);
    EXPECT_EQ(storage->Release(), 0u);  // a leak or double release shows under the sanitizers
}

// On a file system that tells case apart, a folder may hold entries that fold to one name.
TEST(SelectiveStorage, PrefersTheEntrySpelledExactlyAsChosen) {
    TempDir dir;
    for (const char* name : {"abc.txt", "ABC.TXT", "solo.txt"}) dir.WriteFile(name, "");
    struct Case {
        std::initializer_list<const char*> chosen;
        NameList expected;
    } cases[] = {
        {{"ABC.TXT"}, {"ABC.TXT"}},
        {{"abc.txt"}, {"abc.txt"}},
        {{"abc.txt", "ABC.TXT"}, {"ABC.TXT", "abc.txt"}},
        {{"Abc.Txt"}, {"ABC.TXT", "abc.txt"}},  // no exact entry: folding decides, as for one entry
        {{"SOLO.TXT"}, {"solo.txt"}},
    };
    for (const Case& c : cases) {
        Selection selection(dir.path(), c.chosen);
        EXPECT_EQ(selection.List(), c.expected) << *c.chosen.begin();
    }
}

namespace {

// An enumeration that hands out what another does, without its skip: a selective storage over it
// walks the folder from the first entry, as over any storage but a folder's own.
class PlainEnumerator final : public ComObject<ComInterface<IEnumSTATSTG, IID_IEnumSTATSTG>> {
public:
    explicit PlainEnumerator(IEnumSTATSTG* inner) : inner_(inner) {}
    ~PlainEnumerator() override { inner_->Release(); }
    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* fetched) override { return inner_->Next(celt, rgelt, fetched); }
    HRESULT Skip(ULONG celt) override { return inner_->Skip(celt); }
    HRESULT Reset() override { return inner_->Reset(); }
    HRESULT Clone(IEnumSTATSTG** clone) override {
        IEnumSTATSTG* inner = nullptr;
        HRESULT hr = inner_->Clone(&inner);
        *clone = SUCCEEDED(hr) ? Wrap(inner) : nullptr;
        return hr;
    }
    static IEnumSTATSTG* Wrap(IEnumSTATSTG* inner) {
        auto* plain = new PlainEnumerator(inner);
        plain->AddRef();
        return plain;
    }

private:
    IEnumSTATSTG* inner_;
};

// A folder's storage whose enumeration is a PlainEnumerator; nothing else is asked of it here.
class PlainStorage final : public StubStorage<ComObject<ComInterface<IStorage, IID_IStorage>>> {
public:
    explicit PlainStorage(IStorage* inner) : inner_(inner) {}
    ~PlainStorage() override { inner_->Release(); }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) override {
        IEnumSTATSTG* inner = nullptr;
        HRESULT hr = inner_->EnumElements(0, nullptr, 0, &inner);
        *enumerator = SUCCEEDED(hr) ? PlainEnumerator::Wrap(inner) : nullptr;
        return hr;
    }

private:
    IStorage* inner_;
};

// What a pass delivers, record by record, with every field the folder's enumeration fills.
struct Record {
    std::string name;
    DWORD type;
    ULONGLONG size;
    FILETIME modified;
    bool skipped;  // the token of a skipped entry is drawn anew for each listing
    bool operator==(const Record& other) const {
        return name == other.name && type == other.type && size == other.size &&
               modified.dwLowDateTime == other.modified.dwLowDateTime &&
               modified.dwHighDateTime == other.modified.dwHighDateTime && skipped == other.skipped;
    }
};

std::vector<Record> Pass(CSelectiveStorage& storage, ULONG celt) {
    std::vector<Record> records;
    STATSTG stats[3];
    ULONG fetched = 0;
    HRESULT hr = S_OK;
    while (hr == S_OK) {
        hr = storage.Next(celt, stats, &fetched);
        for (ULONG i = 0; i < fetched; ++i) {
            records.push_back({Narrow(stats[i].pwcsName), stats[i].type, stats[i].cbSize.QuadPart, stats[i].mtime,
                               stats[i].reserved != 0});
            CoTaskMemFree(stats[i].pwcsName);
        }
    }
    return records;
}

NameList NamesOf(const std::vector<Record>& records) {
    NameList names;
    for (const Record& record : records) names.push_back(record.name);
    return names;
}

}  // namespace

// A pass over a folder's own storage starts where the chosen names sort; one over any other storage
// walks from the first entry. Both must deliver the same records in the same order, whatever case
// siblings, letters that upper-case alike and neighbours lie around the chosen names.
TEST(SelectiveStorage, StartingAtTheChosenNamesDeliversWhatAWholePassDoes) {
    TempDir dir;
    for (const char* name : {"0", "ab", "abc.txt", "ABC.TXT", "Abc.txt", "abc.txt~", "abd", "ID", "id", "\xC4\xB1" "d",
                             "sx", "\xC5\xBFx", "zzz", "\xC3\xA4" "bc", "\xC3\x84" "BC"})
        dir.WriteFile(name, name);
    dir.WriteFile("Abd/inner", "");
    ASSERT_EQ(mkfifo((dir.path() + "/abe").c_str(), 0600), 0);  // handed out as a skipped record
    struct Case {
        std::initializer_list<const char*> chosen;
        NameList expected;
    } cases[] = {
        {{"ABC.TXT"}, {"ABC.TXT"}},
        {{"abc.TXT"}, {"ABC.TXT", "Abc.txt", "abc.txt"}},  // no exact entry: every folded one
        {{"abd"}, {"abd"}},
        {{"ABD"}, {"Abd", "abd"}},
        {{"ABE"}, {"abe"}},
        {{"Id"}, {"ID", "id"}},        // not the dotless i, which only upper-cases alike
        {{"\xC4\xB1" "D"}, {"\xC4\xB1" "d"}},
        {{"SX"}, {"sx"}},
        {{"\xC3\xA4" "BC"}, {"\xC3\xA4" "bc"}},  // the ASCII letters folded, the others not
        {{"\xC3\x84" "bc"}, {"\xC3\x84" "BC"}},
        {{"zzz", "0", "abd"}, {"0", "abd", "zzz"}},
        {{"ab", "ID", "abc.txt~"}, {"ab", "abc.txt~", "ID"}},
        {{"abc.tx"}, {}},
        {{"\xC3\xBF"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const char* label = c.chosen.size() ? *c.chosen.begin() : "(none)";
        for (ULONG celt : {1u, 3u}) {
            Selection seeking(dir.path(), c.chosen);
            CSelectiveStorage plain;
            plain.AddRef();
            IStorage* folder = BindFolder(dir.path());
            auto* wrapper = new PlainStorage(folder);
            wrapper->AddRef();
            ASSERT_EQ(plain.BindStorage(wrapper), S_OK);
            wrapper->Release();
            for (const char* name : c.chosen) plain.AddChosenName(Wide(name).c_str());

            std::vector<Record> whole = Pass(plain, celt);
            EXPECT_EQ(NamesOf(whole), c.expected) << label;
            EXPECT_EQ(Pass(seeking.storage, celt), whole) << label;
            EXPECT_EQ(seeking.storage.Reset(), S_OK);  // a second pass starts where the names sort again
            EXPECT_EQ(Pass(seeking.storage, celt), whole) << label;
        }
    }
}

// The engine lays a chosen file out with what the folder's listing found about it, asked through
// the enumeration it was given: only about what the filter lets through, and only while the folder's
// own enumeration can tell.
TEST(SelectiveStorage, TellsWhatTheListingFoundOnlyAboutTheEntriesItLetsThrough) {
    TempDir dir;
    dir.WriteFile("abc.txt", "lower");
    dir.WriteFile("ABC.TXT", "upper!");
    dir.WriteFile("other.txt", "other");
    dir.MakeDir("sub");
    Selection selection(dir.path(), {"abc.txt", "SUB"});
    IFolderSeek* seek = nullptr;
    ASSERT_EQ(selection.storage.QueryInterface(IID_IFolderSeek, reinterpret_cast<void**>(&seek)), S_OK);
    ListedFileFacts facts;
    ASSERT_EQ(seek->FactsOf(u"abc.txt", &facts), S_OK);
    EXPECT_EQ(facts.size, 5u);
    DWORD type = 0;
    const struct {
        const char16_t* name;
        HRESULT facts;
        HRESULT type;
        BOOL held;
    } cases[] = {
        {u"abc.txt", S_OK, S_OK, TRUE},
        {u"ABC.TXT", S_FALSE, S_FALSE, FALSE},  // its case sibling is spelled exactly as chosen
        {u"other.txt", S_FALSE, S_FALSE, FALSE},
        {u"sub", S_FALSE, S_OK, TRUE},  // a folder has no file facts
        {u"SUB", S_FALSE, S_FALSE, FALSE},  // let through, but not in the folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seek->FactsOf(c.name, &facts), c.facts) << Narrow(c.name);
        EXPECT_EQ(seek->TypeOf(c.name, &type), c.type) << Narrow(c.name);
        BOOL held = !c.held;
        EXPECT_EQ(seek->HoldsName(c.name, &held), S_OK) << Narrow(c.name);
        EXPECT_EQ(held, c.held) << Narrow(c.name);
    }
    EXPECT_EQ(seek->TypeOf(u"sub", &type), S_OK);
    EXPECT_EQ(type, STGTY_STORAGE);
    EXPECT_EQ(seek->FactsOf(nullptr, &facts), E_INVALIDARG);
    EXPECT_EQ(seek->SkipToNames(0, nullptr), E_NOTIMPL);  // a pass moves on by itself
    EXPECT_EQ(selection.List(), (NameList{"abc.txt", "sub"}));
    seek->Release();

    // Over an enumeration that cannot tell, or without a folder, it does not pretend to.
    CSelectiveStorage plain;
    plain.AddRef();
    auto* wrapper = new PlainStorage(BindFolder(dir.path()));
    wrapper->AddRef();
    ASSERT_EQ(plain.BindStorage(wrapper), S_OK);
    wrapper->Release();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(plain.QueryInterface(IID_IFolderSeek, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    Selection unbound(dir.path() + "/missing", {"abc.txt"});
    EXPECT_EQ(unbound.storage.QueryInterface(IID_IFolderSeek, &out), E_NOINTERFACE);
}

// Storages bound with passes over one listing of their folder filter that listing, not a new one,
// and hold their own reference to their pass.
TEST(SelectiveStorage, FiltersTheListingItIsGivenInsteadOfListingAgain) {
    TempDir dir;
    dir.WriteFile("a", "");
    dir.WriteFile("b", "");
    IStorage* folder = BindFolder(dir.path());
    ASSERT_NE(folder, nullptr);
    IEnumSTATSTG* listing = nullptr;
    ASSERT_EQ(folder->EnumElements(0, nullptr, 0, &listing), S_OK);
    dir.WriteFile("c", "");  // after the listing
    for (const char* chosen : {"b", "c", "a"}) {
        IEnumSTATSTG* pass = nullptr;
        ASSERT_EQ(listing->Clone(&pass), S_OK);
        CSelectiveStorage storage;
        storage.AddRef();
        ASSERT_EQ(storage.BindStorage(folder, pass), S_OK);
        pass->Release();
        storage.AddChosenName(Wide(chosen).c_str());
        IEnumSTATSTG* enumerator = nullptr;
        ASSERT_EQ(storage.EnumElements(0, nullptr, 0, &enumerator), S_OK);
        EXPECT_EQ(Names(Drain(enumerator)), std::string(chosen) == "c" ? NameList{} : NameList{chosen}) << chosen;
        enumerator->Release();
    }
    listing->Release();
    folder->Release();
}
