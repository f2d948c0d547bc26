// Names the disc cannot hold as they are: every element whose name changes on the disc is told with
// the name a reader really finds there, and every name too long for the disc is told before nothing
// is staged.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "engine/engine_harness.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

using ImageRun = ImageRecorderRun<LoggingSink>;

std::string Sha256Of(const std::string& bytes) {
    TempDir dir;
    return RunProgram("/usr/bin/sha256sum", {dir.WriteFile("bytes", bytes)}).output.substr(0, 64);
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string WideFromUtf8(const std::string& text) {
    std::u16string wide(text.size() + 1, u'\0');
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return wide;
}

// The paths of the listing's files and folders.
std::set<std::string> ListedPaths(const std::string& listing) {
    std::set<std::string> paths;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("dir ", 0) == 0) paths.insert(line.substr(4));
        if (line.rfind("file ", 0) == 0) {
            std::string rest = line.substr(5);
            rest.resize(rest.rfind(' '));  // the digest
            rest.resize(rest.rfind(' '));  // the size
            paths.insert(rest);
        }
    }
    return paths;
}

// "quarrend: <staged path>: stored on the disc as <disc path>" lines, as a map.
std::map<std::string, std::string> Renames(const std::string& diagnostics) {
    const std::string marker = ": stored on the disc as ";
    std::map<std::string, std::string> renames;
    std::istringstream lines(diagnostics);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        size_t start = line.find(": ") + 2;
        const std::string told = line.substr(at + marker.size());
        renames[line.substr(start, at - start)] = told.substr(0, told.find(';'));
    }
    return renames;
}

TEST_F(ImageRun, TellsEachChangedNameAsTheDiscHoldsIt) {
    std::vector<std::string> staged;
    TreeStorage* top = TreeStorage::Create();
    auto add = [&](TreeStorage* folder, const std::string& prefix, const std::string& name) {
        folder->AddBytes(Wide(name), name);
        staged.push_back(prefix + name);
    };
    // Six names that all become a_b.txt in Joliet, beside a name of the form they are numbered to.
    for (const char* name : {"a*b.txt", "a:b.txt", "a;b.txt", "a?b.txt", "a\\b.txt", "a_b.txt", "a_b0.txt"})
        add(top, "/", name);
    // More than ten alike: the numbers take two digits.
    const char replaced[] = "*:;?";
    for (int i = 0; i < 12; ++i) add(top, "/", std::string("p") + replaced[i % 4] + "q" + replaced[i / 4] + "r");
    // Folders alike, and changed names beneath them.
    for (const char* name : {"x:y.d", "x;y.d"}) {
        TreeStorage* folder = top->AddFolder(Wide(name));
        staged.push_back(std::string("/") + name);
        add(folder, std::string("/") + name + "/", "in?side");
        add(folder, std::string("/") + name + "/", "plain");
    }
    add(top, "/", "unchanged.txt");
    ASSERT_EQ(S_OK, engine.Stage(top));
    DiagnosticsCaptureBegin();
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string diagnostics = DiagnosticsCaptureEnd();

    std::map<std::string, std::string> renames = Renames(diagnostics);
    // a_b.txt keeps its name; the names that become it take numbers, passing a_b0.txt and going
    // on from 1, and say whose name they would have had.
    EXPECT_EQ("/a_b1.txt", renames["/a*b.txt"]) << diagnostics;
    EXPECT_EQ("/a_b5.txt", renames["/a\\b.txt"]) << diagnostics;
    EXPECT_EQ(0u, renames.count("/a_b.txt")) << diagnostics;
    EXPECT_EQ(0u, renames.count("/a_b0.txt")) << diagnostics;
    EXPECT_NE(std::string::npos, diagnostics.find("/a?b.txt: stored on the disc as /a_b4.txt; its name in Joliet "
                                                  "would be that of /a_b.txt (Rock Ridge keeps its name)"))
        << diagnostics;
    EXPECT_EQ(0u, renames.count("/unchanged.txt")) << diagnostics;
    // What a reader finds is exactly the staged paths, each under the name it was told.
    std::set<std::string> expected;
    for (const std::string& path : staged) {
        std::string folder = path.substr(0, path.rfind('/'));
        std::string name = path.substr(path.rfind('/'));
        std::string onDisc = renames.count(path) ? renames[path] : path;
        if (!folder.empty() && renames.count(folder)) onDisc = renames[folder] + name;
        if (renames.count(path)) onDisc = renames[path];
        expected.insert(onDisc);
    }
    std::string listing = ListImage(target);
    EXPECT_EQ(expected, ListedPaths(listing)) << diagnostics;
    // And each name holds the element it was told for (every file holds its own name).
    for (const auto& rename : renames) {
        std::string name = rename.first.substr(rename.first.rfind('/') + 1);
        if (rename.first.find(".d/") == std::string::npos && name.find(".d") != std::string::npos) continue;
        EXPECT_NE(std::string::npos, listing.find("file " + rename.second + " " + std::to_string(name.size()) + " " +
                                                  Sha256Of(name)))
            << rename.first << " -> " << rename.second << "\n" << listing;
    }
}

// Names equal but for case are one name to a reader that matches Joliet names without case: each
// later twin gets a Joliet name no other entry of its folder has in any case, and says so. A failed
// recording takes its copies away again, so the next one names the twins the same way.
TEST_F(ImageRun, CaseTwinsGetJolietNamesThatDifferWithoutCase) {
    TreeStorage* top = TreeStorage::Create();
    for (const char* name : {"A.txt", "a.txt", "a1.txt", "B_c", "b*c", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"})
        top->AddBytes(WideFromUtf8(name), name);
    top->AddFolder(u"Docs")->AddBytes(u"x.txt", "upper folder");
    TreeStorage* lower = top->AddFolder(u"docs");
    lower->AddBytes(u"X.txt", "X.txt");
    lower->AddBytes(u"x.txt", "x.txt");
    ASSERT_EQ(S_OK, engine.Stage(top));
    const std::map<std::string, std::string> expected = {
        {"/a.txt", "/a2.txt"},
        {"/b*c", "/b_c1"},  // b_c after its '*' is replaced, a twin of B_c
        {"/\xC3\xA9T\xC3\x89", "/\xC3\xA9T\xC3\x89" "1"},
        {"/docs", "/docs1"},
        {"/docs/x.txt", "/docs1/x1.txt"},
    };
    const std::set<std::string> paths = {"/A.txt", "/a2.txt", "/a1.txt", "/B_c", "/b_c1", "/\xC3\x89t\xC3\xA9",
                                         "/\xC3\xA9T\xC3\x89" "1", "/Docs", "/Docs/x.txt", "/docs1", "/docs1/X.txt",
                                         "/docs1/x1.txt"};
    std::ofstream(target) << "a written disc";
    EXPECT_EQ(IMAPI_E_DISCFULL, engine.master->RecordDisc(FALSE, FALSE));
    unlink(target.c_str());
    DiagnosticsCaptureBegin();
    ASSERT_EQ(S_OK, engine.master->RecordDisc(FALSE, FALSE));
    std::string diagnostics = DiagnosticsCaptureEnd();
    std::map<std::string, std::string> renames;
    for (const auto& [from, to] : Renames(diagnostics)) renames[from] = to.substr(0, to.find(';'));
    EXPECT_EQ(expected, renames) << diagnostics;
    EXPECT_NE(std::string::npos, diagnostics.find("/a.txt: stored on the disc as /a2.txt; Joliet readers match "
                                                  "names without case, and would not tell it from /A.txt"))
        << diagnostics;
    std::string listing = ListImage(target);
    EXPECT_EQ(paths, ListedPaths(listing)) << listing;
    // Each Joliet name holds its own element's bytes (every file holds its own name).
    for (const char* name : {"A.txt", "a1.txt", "B_c"})
        EXPECT_NE(std::string::npos, listing.find("file /" + std::string(name) + " " + std::to_string(strlen(name)) +
                                                  " " + Sha256Of(name)));
    for (const auto& [from, to] : expected) {
        if (from == "/docs") continue;
        const std::string bytes = from.substr(from.rfind('/') + 1);
        EXPECT_NE(std::string::npos,
                  listing.find("file " + to + " " + std::to_string(bytes.size()) + " " + Sha256Of(bytes)))
            << from << "\n" << listing;
    }
}

TEST_F(ImageRun, NamesEveryNameTooLongForTheDisc) {
    const std::string first(104, 'f'), second(110, 's'), third(120, 't');
    TreeStorage* top = TreeStorage::Create();
    top->AddBytes(Wide(first), "1");
    top->AddBytes(u"fine", "kept out too");
    top->AddFolder(u"folder")->AddBytes(Wide(second), "2");
    top->AddFolder(Wide(third));
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_BADJOLIETNAME, engine.Stage(top));
    std::string diagnostics = DiagnosticsCaptureEnd();
    const struct {
        std::string path;
        int length;
    } expected[] = {{first, 104}, {"folder/" + second, 110}, {third, 120}};
    for (const auto& name : expected)
        EXPECT_NE(std::string::npos,
                  diagnostics.find(name.path + ": name of " + std::to_string(name.length) + " characters"))
            << name.path << ": " << diagnostics;
    LONG used = -1;
    engine.joliet->GetUsedDataBlocks(&used);
    EXPECT_EQ(0, used);
}

}  // namespace
