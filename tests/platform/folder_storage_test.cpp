/*
 * Exercises a read-only COM storage over real folders: enumeration order and records, streams,
 * subfolders, links, and entries that are left out. A test builds a temporary folder, binds it
 * with BindFolder and reads it through an enumerator; Drain turns the records into elements and
 * passes skipped ones to ReportSkippedEntry. Walk repeats that level by level, and
 * ListWithDiagnostics pairs one listing with the messages it caused. The capture must be open
 * before records are drained, or their messages are missed. Interfaces and record names handed out
 * are the test's to release and free.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "folder_storage_helpers.h"
#include "platform/diagnostics.h"
#include "platform/file_system_path.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// The three-byte buffer makes even a short file take several reads, so the stream must carry its
// position forward: ten bytes need at least four. Reading stops at the first result other than
// S_OK or at zero bytes, and bytes that come with another result are not added.
std::string ReadAll(IStream* stream) {
    std::string content;
    char buffer[3];
    ULONG read = 0;
    while (stream->Read(buffer, sizeof buffer, &read) == S_OK && read > 0) content.append(buffer, read);
    return content;
}

// Walks a storage the way the disc-mastering engine does and lists every path beneath it.
void Walk(IStorage* storage, const std::string& prefix, std::vector<std::string>* paths) {
    IEnumSTATSTG* enumerator = nullptr;
    // ASSERT_EQ needs a function that returns void, which is why the paths come back through a
    // pointer. It leaves the current call only, so a failure deep down ends that level while the
    // callers carry on with their next element.
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    // Drain reads the level to its end before a child is opened, and reports skipped records on
    // the way.
    for (const Element& element : Drain(enumerator)) {
        std::string path = prefix + element.name;
        paths->push_back(path);
        if (element.type != STGTY_STORAGE) continue;
        IStorage* child = nullptr;
        std::u16string name = Wide(element.name);
        ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child),
                  S_OK);
        Walk(child, path + "/", paths);
        child->Release();
    }
    enumerator->Release();
}

std::vector<std::string> ListWithDiagnostics(const std::string& folder, std::string* diagnostics) {
    // The capture opens before the bind, so that words written while binding count as well. A
    // failed bind yields a marker name, which then shows up in the comparison.
    DiagnosticsCaptureBegin();
    IStorage* storage = BindFolder(folder);
    std::vector<std::string> names = storage ? ListNames(storage) : std::vector<std::string>{"<bind failed>"};
    if (storage) storage->Release();
    *diagnostics = DiagnosticsCaptureEnd();
    return names;
}

int CountLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

TEST(FolderStorage, EnumeratesInNtfsOrderWithTypesAndSizes) {
    TempDir dir;
    // Names compare as upper-cased code units: SUB comes before [ (0x5B), then _ (0x5F), ~ (0x7E)
    // and U+00C4, the capital of the last name. A.txt and a.txt are level, and the capital one
    // comes first.
    for (const char* name : {"b.txt", "_u", "a.txt", "~t", "C.txt", "A.txt", "[1]", "\xC3\xA4"}) dir.WriteFile(name, "12345");
    // Of these two, just sub may show in the listing, since an enumeration covers one level.
    dir.WriteFile("sub/inner.bin", "");
    IStorage* storage = BindFolder(dir.path());
    ASSERT_NE(storage, nullptr);
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    std::vector<Element> expected = {
        {"A.txt", STGTY_STREAM, 5}, {"a.txt", STGTY_STREAM, 5}, {"b.txt", STGTY_STREAM, 5},
        {"C.txt", STGTY_STREAM, 5}, {"sub", STGTY_STORAGE, 0},  {"[1]", STGTY_STREAM, 5},
        {"_u", STGTY_STREAM, 5},    {"~t", STGTY_STREAM, 5},    {"\xC3\xA4", STGTY_STREAM, 5},
    };
    EXPECT_EQ(Drain(enumerator), expected);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(Drain(enumerator), expected);  // the same order every time
    enumerator->Release();
    storage->Release();
}

// Short names are copied in one fixed-size move that reads past them into the listing: each must
// still end where it ends, on either side of that size and for the last name of the folder too.
TEST(FolderStorage, NamesOfEveryLengthComeBackWholeInRecordsWithNothingElseSet) {
    TempDir dir;
    std::vector<std::string> names;
    // The lengths straddle 16 and 32, and 255 is the longest name that common Linux file systems
    // take.
    for (size_t length : {1, 2, 14, 15, 16, 17, 31, 32, 33, 100, 255}) names.push_back(std::string(length, 'n'));
    names.push_back("\xC3\xA4" + std::string(13, 'z'));  // 14 units, 15 bytes
    // The last character takes four bytes but two UTF-16 units, so this name is 64 bytes and 62
    // units.
    names.push_back(std::string(60, 'z') + "\xF0\x9F\x98\x80");  // a surrogate pair at the end
    for (const std::string& name : names) dir.WriteFile(name, "x");
    IStorage* storage = BindFolder(dir.path());
    ASSERT_NE(storage, nullptr);
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    std::vector<std::string> seen;
    STATSTG stats[5];
    ULONG fetched = 0;
    for (;;) {
        // Thirteen names in batches of five come as 5, 5 and 3. The last call is short and does
        // not return S_OK, so its records are read before the result is looked at.
        HRESULT hr = enumerator->Next(5, stats, &fetched);
        for (ULONG i = 0; i < fetched; ++i) {
            seen.push_back(Narrow(stats[i].pwcsName));
            EXPECT_EQ(stats[i].type, static_cast<DWORD>(STGTY_STREAM));
            EXPECT_EQ(stats[i].cbSize.QuadPart, 1u);
            EXPECT_EQ(stats[i].grfMode, 0u);
            EXPECT_EQ(stats[i].grfLocksSupported, 0u);
            EXPECT_TRUE(IsEqualGUID(stats[i].clsid, CLSID{}));
            EXPECT_EQ(stats[i].grfStateBits, 0u);
            // A skipped entry carries its report token here, so an ordinary file must leave it at
            // zero.
            EXPECT_EQ(stats[i].reserved, 0u);
            CoTaskMemFree(stats[i].pwcsName);
        }
        if (hr != S_OK) break;
    }
    // Order is not under test here, and sort compares bytes rather than upper-cased names, so both
    // lists are sorted alike.
    std::sort(seen.begin(), seen.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(seen, names);
    enumerator->Release();
    storage->Release();
}

TEST(FolderStorage, NextFillsSeveralSlotsAndSkips) {
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, "");
    IStorage* storage = BindFolder(dir.path());
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    EXPECT_EQ(enumerator->Skip(1), S_OK);
    STATSTG stats[3];
    // A value Next would not give, so a call that leaves the count alone is noticed. After
    // skipping a, two of three slots are filled: the result is S_FALSE, and just those two names
    // exist to be freed.
    ULONG fetched = 9;
    EXPECT_EQ(enumerator->Next(3, stats, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Narrow(stats[0].pwcsName), "b");
    EXPECT_EQ(Narrow(stats[1].pwcsName), "c");
    CoTaskMemFree(stats[0].pwcsName);
    CoTaskMemFree(stats[1].pwcsName);
    IEnumSTATSTG* clone = nullptr;
    ASSERT_EQ(enumerator->Reset(), S_OK);
    // The clone has its own position: draining it to the end leaves the original at the first
    // entry.
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    EXPECT_EQ(Names(Drain(clone)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names(Drain(enumerator)), (std::vector<std::string>{"a", "b", "c"}));
    clone->Release();
    enumerator->Release();
    storage->Release();
}

TEST(FolderStorage, ReadsTheFolderOnceWhenTheEnumerationStarts) {
    TempDir dir;
    dir.WriteFile("first", "");
    IStorage* storage = BindFolder(dir.path());
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    // Written after EnumElements, so it must stay out of this enumerator even after Reset, which
    // rewinds the list already read; a new enumeration shows it.
    dir.WriteFile("later", "");
    EXPECT_EQ(Names(Drain(enumerator)), std::vector<std::string>{"first"});
    enumerator->Reset();
    EXPECT_EQ(Names(Drain(enumerator)), std::vector<std::string>{"first"});
    enumerator->Release();
    EXPECT_EQ(ListNames(storage), (std::vector<std::string>{"first", "later"}));
    storage->Release();
}

// A listing may be reused for a folder that has not changed since well before it was read (see
// listing_cache.h); a change after that must still show in the next enumeration.
TEST(FolderStorage, SeesEveryChangeToAFolderListedBefore) {
    TempDir dir;
    dir.WriteFile("old", "");
    sleep(2);  // let the folder's times settle, so that its listing is kept for reuse
    IStorage* storage = BindFolder(dir.path());
    EXPECT_EQ(ListNames(storage), std::vector<std::string>{"old"});
    EXPECT_EQ(ListNames(storage), std::vector<std::string>{"old"});
    // Adding and removing are checked apart, each right after a listing that must not be served
    // again.
    dir.WriteFile("new", "");
    EXPECT_EQ(ListNames(storage), (std::vector<std::string>{"new", "old"}));
    ASSERT_EQ(unlink((dir.path() + "/old").c_str()), 0);
    EXPECT_EQ(ListNames(storage), std::vector<std::string>{"new"});
    storage->Release();
}

TEST(FolderStorage, ReportsTimesAsFileTimes) {
    TempDir dir;
    std::string file = dir.WriteFile("dated", "x");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};  // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    IStorage* storage = BindFolder(dir.path());
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    STATSTG stat;
    // The count may be null when a single element is asked for.
    ASSERT_EQ(enumerator->Next(1, &stat, nullptr), S_OK);
    ULONGLONG modified = (ULONGLONG(stat.mtime.dwHighDateTime) << 32) | stat.mtime.dwLowDateTime;
    ULONGLONG accessed = (ULONGLONG(stat.atime.dwHighDateTime) << 32) | stat.atime.dwLowDateTime;
    // Seconds move from 1970 to 1601 and become 100 ns ticks, giving 126444736000000000; the 500
    // ns of the modification time add 5.
    EXPECT_EQ(modified, (1000000000ULL + 11644473600ULL) * 10000000ULL + 5);
    EXPECT_EQ(accessed, (1000000000ULL + 11644473600ULL) * 10000000ULL);
    CoTaskMemFree(stat.pwcsName);
    enumerator->Release();
    storage->Release();
}

TEST(FolderStorage, OpensReadOnlyStreamsThatTellTheirPath) {
    TempDir dir;
    std::string file = dir.WriteFile("data.bin", "0123456789");
    dir.MakeDir("folder");
    IStorage* storage = BindFolder(dir.path());
    IStream* stream = nullptr;
    ASSERT_EQ(storage->OpenStream(u"data.bin", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    EXPECT_EQ(ReadAll(stream), "0123456789");

    LARGE_INTEGER move;
    ULARGE_INTEGER position;
    move.QuadPart = -4;
    ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 6u);
    EXPECT_EQ(ReadAll(stream), "6789");
    // The read above left the position at 10, so this would land at -10, before the start; the
    // call after it names an origin that is none of the three defined ones.
    move.QuadPart = -20;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(move, 7, &position), STG_E_INVALIDFUNCTION);

    // Starts non-zero to show that a refused Write sets the count to zero.
    ULONG written = 9;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER size;
    size.QuadPart = 0;
    EXPECT_EQ(stream->SetSize(size), STG_E_ACCESSDENIED);

    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(Narrow(stat.pwcsName), "data.bin");
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    CoTaskMemFree(stat.pwcsName);

    IFileSystemPath* path = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path)), S_OK);
    LPCSTR text = nullptr;
    // The text is handed out as a pointer, not as memory to free, so it is compared while path is
    // still held.
    path->GetAbsolutePath(&text);
    EXPECT_EQ(std::string(text), file);
    path->Release();
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->QueryInterface(IID_IStorage, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // A count of zero shows that path gave its reference back and that the failed query added
    // none.
    EXPECT_EQ(stream->Release(), 0u);

    // A folder is no stream, so it counts as not found. An empty name or one with a separator is
    // refused as a name instead: followed as a path, ../data.bin would lead out of the folder.
    struct Refusal {
        const char16_t* name;
        DWORD mode;
        HRESULT expected;
    } refusals[] = {
        {u"folder", STGM_READ, STG_E_FILENOTFOUND},
        {u"missing", STGM_READ, STG_E_FILENOTFOUND},
        {u"data.bin", STGM_READWRITE, STG_E_ACCESSDENIED},
        {u"../data.bin", STGM_READ, STG_E_INVALIDNAME},
        {u"", STGM_READ, STG_E_INVALIDNAME},
    };
    for (const Refusal& r : refusals) {
        // A non-null start shows that a refused open clears the pointer.
        IStream* refused = reinterpret_cast<IStream*>(1);
        EXPECT_EQ(storage->OpenStream(r.name, nullptr, r.mode, 0, &refused), r.expected) << Narrow(r.name);
        EXPECT_EQ(refused, nullptr);
    }
    storage->Release();
}

TEST(FolderStorage, OpensSubFoldersAndDescribesItself) {
    TempDir dir;
    dir.WriteFile("outer/inner/deep.txt", "abc");
    dir.WriteFile("outer/side.txt", "");
    IStorage* storage = BindFolder(dir.path() + "/outer");
    STATSTG stat;
    ASSERT_EQ(storage->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(Narrow(stat.pwcsName), "outer");
    EXPECT_EQ(stat.type, STGTY_STORAGE);
    CoTaskMemFree(stat.pwcsName);
    // With STATFLAG_NONAME the name is null, so this record needs no CoTaskMemFree.
    ASSERT_EQ(storage->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.pwcsName, nullptr);

    IStorage* inner = nullptr;
    ASSERT_EQ(storage->OpenStorage(u"inner", nullptr, STGM_READ, nullptr, 0, &inner), S_OK);
    EXPECT_EQ(ListNames(inner), std::vector<std::string>{"deep.txt"});
    IFileSystemPath* path = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path)), S_OK);
    LPCSTR text = nullptr;
    path->GetAbsolutePath(&text);
    EXPECT_EQ(std::string(text), dir.path() + "/outer/inner");
    path->Release();
    inner->Release();

    IStorage* refused = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(storage->OpenStorage(u"side.txt", nullptr, STGM_READ, nullptr, 0, &refused), STG_E_FILENOTFOUND);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(storage->OpenStorage(u"inner", nullptr, STGM_WRITE, nullptr, 0, &refused), STG_E_ACCESSDENIED);
    storage->Release();
}

TEST(FolderStorage, ChangesNothing) {
    TempDir dir;
    dir.WriteFile("keep.txt", "x");
    IStorage* storage = BindFolder(dir.path());
    IStream* stream = reinterpret_cast<IStream*>(1);
    IStorage* child = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(storage->CreateStream(u"new", STGM_CREATE | STGM_WRITE, 0, 0, &stream), STG_E_ACCESSDENIED);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(storage->CreateStorage(u"new", STGM_CREATE | STGM_WRITE, 0, 0, &child), STG_E_ACCESSDENIED);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(storage->DestroyElement(u"keep.txt"), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage->RenameElement(u"keep.txt", u"other.txt"), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage->MoveElementTo(u"keep.txt", storage, u"other.txt", 0), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage->SetElementTimes(u"keep.txt", nullptr, nullptr, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage->SetClass(IID_IStorage), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage->SetStateBits(1, 1), STG_E_ACCESSDENIED);
    // A read-only storage has nothing pending, so Commit can succeed where the calls that would
    // change something are refused.
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(ListNames(storage), std::vector<std::string>{"keep.txt"});
    storage->Release();
}

TEST(FolderStorage, FollowsLinksButNeverBackUp) {
    TempDir dir;
    dir.WriteFile("top/real.txt", "12345678");
    dir.WriteFile("elsewhere/far.txt", "");
    const std::string top = dir.path() + "/top";
    ASSERT_EQ(symlink("real.txt", (top + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere", (top + "/to-folder").c_str()), 0);
    ASSERT_EQ(symlink(".", (top + "/self").c_str()), 0);
    ASSERT_EQ(symlink("missing", (top + "/dangling").c_str()), 0);
    // Seen through to-folder, this link leads back to top, which is already being walked, so the
    // loop shows only one level down.
    ASSERT_EQ(symlink((top + "/").c_str(), (dir.path() + "/elsewhere/back-to-top").c_str()), 0);

    DiagnosticsCaptureBegin();
    IStorage* storage = BindFolder(top);
    std::vector<std::string> paths;
    Walk(storage, "", &paths);
    storage->Release();
    std::string diagnostics = DiagnosticsCaptureEnd();

    // A link to a file is listed like a file, and to-folder is entered although its target lies
    // outside top, because elsewhere does not contain top.
    EXPECT_EQ(paths, (std::vector<std::string>{"real.txt", "to-file", "to-folder", "to-folder/far.txt"}));
    EXPECT_NE(diagnostics.find(top + "/dangling: symbolic link leads nowhere; skipped\n"), std::string::npos)
        << diagnostics;
    EXPECT_NE(diagnostics.find(top + "/self: leads back to a folder that contains it; skipped\n"), std::string::npos);
    EXPECT_NE(diagnostics.find(top + "/to-folder/back-to-top: leads back to a folder that contains it; skipped\n"),
              std::string::npos);
    EXPECT_EQ(CountLines(diagnostics), 3);
}

// A link to a folder above the staged one is no loop of the walk, yet following it would list the
// staged folder again, or the whole file system for a link to "/".
TEST(FolderStorage, SkipsLinksToFoldersThatContainTheListedOne) {
    TempDir dir;
    dir.WriteFile("top/sub/real.txt", "1");
    const std::string top = dir.path() + "/top";
    // Relative targets resolve from the folder that holds the link: ../../top in sub climbs to the
    // temporary folder and comes down to top again. The four links cover the root, the temporary
    // folder from two depths, and top itself.
    const struct {
        const char* link;
        std::string target;
    } links[] = {
        {"/to-root", "/"},
        {"/to-parent", ".."},
        {"/sub/to-temp", dir.path()},
        {"/sub/to-top", "../../top"},
    };
    for (const auto& link : links) ASSERT_EQ(symlink(link.target.c_str(), (top + link.link).c_str()), 0) << link.link;

    DiagnosticsCaptureBegin();
    IStorage* storage = BindFolder(top);
    std::vector<std::string> paths;
    Walk(storage, "", &paths);
    storage->Release();
    std::string diagnostics = DiagnosticsCaptureEnd();

    EXPECT_EQ(paths, (std::vector<std::string>{"sub", "sub/real.txt"}));
    for (const auto& link : links)
        EXPECT_NE(diagnostics.find(top + link.link + ": leads back to a folder that contains it; skipped\n"),
                  std::string::npos)
            << link.link << ": " << diagnostics;
    EXPECT_EQ(CountLines(diagnostics), 4);
}

TEST(FolderStorage, SkipsFifosWithoutBlockingAndSaysSo) {
    TempDir dir;
    dir.WriteFile("plain", "");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a listing
    // that opened it that way would hang the test.
    ASSERT_EQ(mkfifo((dir.path() + "/pipe").c_str(), 0644), 0);
    std::string diagnostics;
    EXPECT_EQ(ListWithDiagnostics(dir.path(), &diagnostics), std::vector<std::string>{"plain"});
    EXPECT_NE(diagnostics.find(": " + dir.path() + "/pipe: not a file or folder but a FIFO; skipped\n"), std::string::npos)
        << diagnostics;
    EXPECT_EQ(CountLines(diagnostics), 1);
    EXPECT_EQ(ListWithDiagnostics(dir.path(), &diagnostics), std::vector<std::string>{"plain"});
    EXPECT_EQ(diagnostics, "");  // said once is enough: a folder is listed once per chosen entry
    IStorage* storage = BindFolder(dir.path());
    IStream* stream = nullptr;
    // A direct open must answer at once too, with the result for an entry that is not a file.
    EXPECT_EQ(storage->OpenStream(u"pipe", nullptr, STGM_READ, 0, &stream), STG_E_FILENOTFOUND);
    storage->Release();
}

// Listing says nothing by itself: an entry that cannot go onto a disc comes as a record that says
// so, and a word is written only when whoever stages it reports the record.
TEST(FolderStorage, HandsOutSkippedEntriesAsRecordsThatReportWhenAsked) {
    TempDir dir;
    dir.WriteFile("plain", "");
    ASSERT_EQ(mkfifo((dir.path() + "/quiet-pipe").c_str(), 0644), 0);
    dir.WriteFile("bad\xFE", "");
    DiagnosticsCaptureBegin();
    IStorage* storage = BindFolder(dir.path());
    IEnumSTATSTG* enumerator = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    std::vector<std::pair<DWORD, DWORD>> skipped;  // (name's first unit, token)
    STATSTG stat;
    ULONG fetched = 0;
    int files = 0;
    while (enumerator->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        if (stat.type == STGTY_SKIPPED) skipped.emplace_back(stat.pwcsName[0], stat.reserved);
        if (stat.type == STGTY_STREAM) ++files;
        CoTaskMemFree(stat.pwcsName);
    }
    enumerator->Release();
    storage->Release();
    EXPECT_EQ(DiagnosticsCaptureEnd(), "");
    EXPECT_EQ(files, 1);
    ASSERT_EQ(skipped.size(), 2u);
    // In name order; the name that is not UTF-8 starts with a lone surrogate, which no chosen name
    // can match.
    EXPECT_EQ(skipped[0].first, static_cast<DWORD>(u'q'));
    // The file's name starts with b but the record's does not, and 0xDCFF puts it after the pipe,
    // whose Q is 0x51.
    EXPECT_EQ(skipped[1].first, 0xDCFFu);
    DiagnosticsCaptureBegin();
    // The tokens are used after the enumerator and the storage are released, so they must outlive
    // both.
    for (const auto& record : skipped) ReportSkippedEntry(record.second);
    ReportSkippedEntry(skipped[0].second);  // once is enough
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(diagnostics.find(dir.path() + "/quiet-pipe: not a file or folder but a FIFO; skipped\n"), std::string::npos)
        << diagnostics;
    EXPECT_NE(diagnostics.find(dir.path() + "/bad\\xFE: name is not valid UTF-8; skipped\n"), std::string::npos);
    EXPECT_EQ(CountLines(diagnostics), 2);
}

TEST(FolderStorage, SkipsNamesThatAreNotUtf8AndSaysSo) {
    TempDir dir;
    dir.WriteFile("good.txt", "");
    // The byte 0xFF occurs in no valid UTF-8 text; the message spells it as a backslash escape, so
    // the line itself stays readable.
    dir.WriteFile("bad\xFF.txt", "");
    std::string diagnostics;
    EXPECT_EQ(ListWithDiagnostics(dir.path(), &diagnostics), std::vector<std::string>{"good.txt"});
    EXPECT_NE(diagnostics.find(dir.path() + "/bad\\xFF.txt: name is not valid UTF-8; skipped\n"), std::string::npos)
        << diagnostics;
    EXPECT_EQ(CountLines(diagnostics), 1);
}

// The entries are made by this process and read by an unprivileged one, since root may read anything.
TEST(FolderStorage, SkipsEntriesItMayNotReadAndSaysSo) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    dir.WriteFile("open.txt", "");
    // Mode 0 shuts out the owner too, so this also works when the tests do not run as root.
    chmod(dir.WriteFile("secret.txt", "").c_str(), 0);
    chmod(dir.MakeDir("closed").c_str(), 0);
    ChildResult result = RunInChild([&dir] {
        // Group before user, as setuid gives up the right to change groups. 99 and 98 tell a
        // failed switch from a failed bind.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        IStorage* storage = BindFolder(dir.path());
        if (storage == nullptr) return 98;
        // Names go to standard output and the reports made during the listing to standard error,
        // so the two can be checked apart.
        for (const std::string& name : ListNames(storage)) printf("%s\n", name.c_str());
        storage->Release();
        return 0;
    });
    ASSERT_EQ(result.wholeStatus, 0);
    EXPECT_EQ(result.output, "open.txt\n");
    EXPECT_NE(result.errors.find(dir.path() + "/secret.txt: Permission denied; skipped\n"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find(dir.path() + "/closed: Permission denied; skipped\n"), std::string::npos);
    EXPECT_EQ(CountLines(result.errors), 2);
}
