/*
 * Walks the staged tree and one tree of the disc side by side, folder by folder, matching children
 * by the name that tree should give them. A matched pair must agree in kind; folders are then
 * entered and files compared by size, and a file that passes goes into the ContentPlan with its
 * extents on the disc. No file contents are read here. Every mismatch goes to Differences under
 * the staged path, and the walk carries on with the next child.
 */
#include "platform/imapi/verification/disc_tree_comparison.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/imapi/iso/joliet_names.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

// The node belongs to the staged tree and is only borrowed here.
struct Expected {
    IsoNode* node;
    std::string name;  // in the tree compared
};

// One instance is handed by reference through the whole recursion, so findings, plan and counts
// gather in the caller's objects.
struct Walk {
    DiscTree tree;
    Differences& differences;
    ContentPlan& plan;
    TreeTally& tally;
};

const char* TreeName(DiscTree tree) { return tree == DiscTree::kJoliet ? "Joliet" : "Rock Ridge"; }

// A node hidden from Rock Ridge is not expected in that tree, so finding it there counts as an
// extra. For Joliet, both the choice of children and their names are left to JolietChildren.
std::vector<Expected> ExpectedChildren(IsoDir* folder, DiscTree tree) {
    std::vector<Expected> expected;
    if (tree == DiscTree::kJoliet) {
        for (JolietChild& child : JolietChildren(folder)) expected.push_back({child.node, std::move(child.name)});
        return expected;
    }
    ForEachIsoChild(folder, [&](IsoNode* node) {
        if (iso_node_get_hidden(node) & LIBISO_HIDE_ON_RR) return;
        const char* name = iso_node_get_name(node);
        expected.push_back({node, name ? name : ""});
    });
    return expected;
}

// If two nodes share a name, emplace keeps the first. A node without a name is filed under the
// empty string.
std::map<std::string, IsoNode*> DiscChildren(IsoDir* folder) {
    std::map<std::string, IsoNode*> children;
    ForEachIsoChild(folder, [&](IsoNode* node) {
        const char* name = iso_node_get_name(node);
        children.emplace(name ? name : "", node);
    });
    return children;
}

const char* KindName(enum IsoNodeType type) {
    switch (type) {
    case LIBISO_DIR:
        return "a folder";
    case LIBISO_FILE:
        return "a file";
    default:
        return "neither a file nor a folder";
    }
}

void CompareFolder(IsoDir* staged, IsoDir* disc, const std::string& path, Walk& walk);

void CompareFile(IsoFile* staged, IsoFile* disc, const std::string& path, Walk& walk) {
    const uint64_t stagedSize = static_cast<uint64_t>(iso_file_get_size(staged));
    const uint64_t discSize = static_cast<uint64_t>(iso_file_get_size(disc));
    // Counted for one tree only, so that comparing both does not double the totals. This comes
    // before the size check: a file of the wrong size is still counted, with its staged size.
    if (walk.tree == DiscTree::kRockRidge) {
        walk.tally.files++;
        walk.tally.bytes += stagedSize;
    }
    if (discSize != stagedSize) {
        walk.differences.Name(path, std::string("size: ") + std::to_string(discSize) + " bytes on the disc (" +
                                        TreeName(walk.tree) + " tree), " + std::to_string(stagedSize) +
                                        " were recorded");
        return;
    }
    ContentCheck check;
    check.staged = staged;
    check.path = path;
    check.size = stagedSize;
    int count = 0;
    iso_file_section* sections = nullptr;
    // The library allocates the array and leaves it to the caller, hence the copy and the free.
    if (stagedSize > 0 && iso_file_get_old_image_sections(disc, &count, &sections, 0) == 1) {
        check.sections.assign(sections, sections + count);
        free(sections);
    }
    // A check without sections would later pass with nothing compared, so it is reported here. An
    // empty file has no bytes to find and is planned without sections.
    if (stagedSize > 0 && check.sections.empty()) {
        walk.differences.Name(path, std::string("its bytes cannot be found on the disc (") + TreeName(walk.tree) +
                                        " tree)");
        return;
    }
    walk.plan.Add(std::move(check));
}

void CompareChild(const Expected& expected, IsoNode* found, const std::string& path, Walk& walk) {
    const enum IsoNodeType stagedType = iso_node_get_type(expected.node);
    const enum IsoNodeType discType = iso_node_get_type(found);
    // The kinds must agree before the casts below. A folder that became a file is named once, and
    // its staged contents are not listed one by one.
    if (stagedType != discType) {
        walk.differences.Name(path, std::string(KindName(discType)) + " on the disc (" + TreeName(walk.tree) +
                                        " tree), " + KindName(stagedType) + " was staged");
        return;
    }
    if (stagedType == LIBISO_DIR) {
        // Counts folders found on the disc as folders. The root is not among them, since
        // CompareTrees enters CompareFolder directly.
        if (walk.tree == DiscTree::kRockRidge) walk.tally.folders++;
        CompareFolder(reinterpret_cast<IsoDir*>(expected.node), reinterpret_cast<IsoDir*>(found), path + "/", walk);
    } else if (stagedType == LIBISO_FILE) {
        CompareFile(reinterpret_cast<IsoFile*>(expected.node), reinterpret_cast<IsoFile*>(found), path, walk);
    }
}

// `path` is the folder's path on the disc in staged names, ending in "/".
void CompareFolder(IsoDir* staged, IsoDir* disc, const std::string& path, Walk& walk) {
    // Each match is taken out of this map, so what remains after the loop is exactly what the disc
    // has in excess.
    std::map<std::string, IsoNode*> found = DiscChildren(disc);
    for (const Expected& expected : ExpectedChildren(staged, walk.tree)) {
        const char* ownName = iso_node_get_name(expected.node);
        const std::string childPath = path + (ownName ? ownName : "");
        auto match = found.find(expected.name);
        if (match == found.end()) {
            std::string what = std::string("missing from the disc's ") + TreeName(walk.tree) + " tree";
            // The tree's own name is added only where it differs: a staged "x*y" in "/docs/"
            // expected as "x_y" is reported as "/docs/x*y", with "(as /docs/x_y)" at the end. A
            // missing folder gets this one line and is not entered.
            if (expected.name != (ownName ? ownName : "")) what += " (as " + path + expected.name + ")";
            walk.differences.Name(childPath, what);
            continue;
        }
        CompareChild(expected, match->second, childPath, walk);
        found.erase(match);
    }
    // What is left was never staged here.
    for (const auto& extra : found)
        walk.differences.Name(path + extra.first, std::string("on the disc (") + TreeName(walk.tree) +
                                                      " tree) but not staged");
}

}  // namespace

// `tally` must not be null, and it is added to, not reset.
void CompareTrees(IsoDir* staged, IsoDir* disc, DiscTree tree, Differences& differences, ContentPlan& plan,
                  TreeTally* tally) {
    Walk walk{tree, differences, plan, *tally};
    CompareFolder(staged, disc, "/", walk);
}
