// The staged elements of the image root, held outside the image until a recording: libisofs keeps a
// folder's children in a sorted list and walks it for every insertion and lookup, so a root of many
// thousand elements (a wildcard stages each match as one) would cost time quadratic in their number.
// They are kept as a vector sorted by name, a pointer each: a wildcard's matches mostly come in that
// order and are appended.
#pragma once

#include <string>
#include <vector>

struct Iso_Node;

class TopLevelElements {
public:
    TopLevelElements() = default;
    ~TopLevelElements() { Clear(); }
    TopLevelElements(const TopLevelElements&) = delete;
    TopLevelElements& operator=(const TopLevelElements&) = delete;

    // Takes over a reference to each node. Of nodes with one name the last given is kept, and it
    // replaces a kept node of that name, whose reference is dropped.
    void Keep(std::vector<Iso_Node*> nodes);
    bool Contains(const std::string& name) const;
    bool Empty() const { return nodes_.empty(); }
    // In ascending byte order of their names.
    const std::vector<Iso_Node*>& Nodes() const { return nodes_; }
    // Drops every node's reference.
    void Clear();

private:
    void Insert(Iso_Node* node);
    void Merge(const std::vector<Iso_Node*>& batch);

    std::vector<Iso_Node*> nodes_;
};
