/*
 * Keeps nodes in one vector sorted by the byte order of their names, with no name twice and one
 * owned reference per entry. Keep sorts what it is given and thins it to one node per name; a
 * single node then goes in by binary search, several by a linear merge. Contains searches by the
 * same order, so a node must not be renamed while it is kept.
 */
#include "platform/imapi/iso/top_level_elements.h"

#include <algorithm>
#include <cstring>

#include "platform/imapi/iso/libisofs_api.h"

namespace {

bool Before(IsoNode* a, IsoNode* b) { return strcmp(iso_node_get_name(a), iso_node_get_name(b)) < 0; }

}  // namespace

void TopLevelElements::Keep(std::vector<IsoNode*> nodes) {
    // Stable, so that nodes of one name stay in the order given: of a, b1, b2 the loop below drops
    // b1 and keeps b2.
    std::stable_sort(nodes.begin(), nodes.end(), Before);
    std::vector<IsoNode*> batch;
    batch.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i + 1 < nodes.size() && !Before(nodes[i], nodes[i + 1])) {
            iso_node_unref(nodes[i]);  // a later node of the same name follows
            continue;
        }
        batch.push_back(nodes[i]);
    }
    if (batch.size() == 1)
        Insert(batch.front());
    else if (!batch.empty())
        Merge(batch);
}

// One node, as a path staged on its own brings: mostly after every kept one.
void TopLevelElements::Insert(IsoNode* node) {
    if (nodes_.empty() || Before(nodes_.back(), node)) {
        nodes_.push_back(node);
        return;
    }
    auto at = std::lower_bound(nodes_.begin(), nodes_.end(), node, Before);
    // `at` is not end() here, because the last kept name is not before the new one; neither name
    // being before the other means they are equal.
    if (!Before(node, *at)) {
        iso_node_unref(*at);
        *at = node;
        return;
    }
    nodes_.insert(at, node);
}

// Many nodes, in ascending order with no name twice, merged with the kept ones in one pass.
void TopLevelElements::Merge(const std::vector<IsoNode*>& batch) {
    std::vector<IsoNode*> merged;
    merged.reserve(nodes_.size() + batch.size());
    auto kept = nodes_.begin();
    for (IsoNode* node : batch) {
        while (kept != nodes_.end() && Before(*kept, node)) merged.push_back(*kept++);
        if (kept != nodes_.end() && !Before(node, *kept)) iso_node_unref(*kept++);
        merged.push_back(node);
    }
    merged.insert(merged.end(), kept, nodes_.end());
    nodes_.swap(merged);
}

bool TopLevelElements::Contains(const std::string& name) const {
    auto at = std::lower_bound(nodes_.begin(), nodes_.end(), name, [](IsoNode* node, const std::string& wanted) {
        return strcmp(iso_node_get_name(node), wanted.c_str()) < 0;
    });
    return at != nodes_.end() && name == iso_node_get_name(*at);
}

void TopLevelElements::Clear() {
    for (IsoNode* node : nodes_) iso_node_unref(node);
    // Swapping with an empty vector also frees the storage, which clear() would hold on to.
    std::vector<IsoNode*>().swap(nodes_);
}
