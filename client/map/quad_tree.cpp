/*
 * Files sort nodes by the corner of their rectangle and finds those whose corner lies in an area.
 * Nodes sit in leaves, which share ownership of them, while each node keeps raw pointers back to
 * its trees. When a node moves, UpdateRect takes it out if its corner has left one of those trees,
 * and its true result tells the caller to add the node again.
 */
#include "client/map/quad_tree.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace corva {

namespace {

// Two 64-bit draws fill the 16 bytes, then a few bits are overwritten with the fixed UUID marks.
// The generator is per thread, so no lock is needed.
std::string NewGuid() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    uint8_t b[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t v = rng();
        for (int k = 0; k < 8; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
    // 32 hex digits, 4 dashes and the terminator.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace

// Touching edges do not count: spans 0 to 10 and 10 to 20 give false.
bool RectsOverlap(const engine::Rect& a, const engine::Rect& b) {
    return a.xMax() > b.xMin() && a.xMin() < b.xMax() && a.yMax() > b.yMin() && a.yMin() < b.yMax();
}

SortNode::SortNode() : id(NewGuid()) {}

// Returns true when the node must be added to the tree again, false when it can stay or lies
// outside the root. The leaf is among parentTrees, so a corner held by all of them is still filed
// correctly.
bool SortNode::UpdateRect(const engine::Rect& r, QuadTree& root) {
    rect = r;
    if (!parentTrees.empty()) {
        for (auto it = parentTrees.rbegin(); it != parentTrees.rend(); ++it) {
            if (!(*it)->Holds(r.x, r.y)) {
                RemoveAllParentTree();
                return true;
            }
        }
        return false;
    }
    return root.Holds(r.x, r.y);
}

void SortNode::AddParentTree(QuadTree* tree) {
    if (std::find(parentTrees.begin(), parentTrees.end(), tree) == parentTrees.end())
        parentTrees.push_back(tree);
}

void SortNode::RemoveParentTree(QuadTree* tree) {
    parentTrees.erase(std::remove(parentTrees.begin(), parentTrees.end(), tree), parentTrees.end());
}

// The caller must hold a SortNodePtr, since a leaf may release the last other one while this runs.
void SortNode::RemoveAllParentTree() {
    const auto trees = parentTrees;
    for (QuadTree* t : trees) t->RemoveSortNode(this);
    parentTrees.clear();
}

// Minimum edges count and maximum edges do not, so a corner on the line between two children
// belongs to one of them only.
bool QuadTree::Holds(float x, float y) const {
    return x >= rect.xMin() && x < rect.xMax() && y >= rect.yMin() && y < rect.yMax();
}

bool QuadTree::IsInRect(const engine::Rect& r) const {
    return Holds(r.x, r.y);
}

bool QuadTree::ContainsID(const std::string& id) const {
    return std::any_of(list.begin(), list.end(), [&](const SortNodePtr& n) { return n->id == id; });
}

void QuadTree::AddSortNode(const SortNodePtr& node) {
    if (isSplite) {
        AddNodeInSubTree(node);
        return;
    }
    // Looks in this leaf only. The corner is not tested against the area here.
    if (ContainsID(node->id)) return;
    list.push_back(node);
    node->AddParentTree(this);
    // With capacity 50, the 50th node triggers the split.
    if (static_cast<int>(list.size()) >= capacity && depth_ < kMaxDepth) SplitTree();
}

void QuadTree::AddNodeInSubTree(const SortNodePtr& node) {
    for (QuadTree* child : {lu.get(), ru.get(), ld.get(), rd.get()}) {
        if (child && child->IsInRect(node->rect)) {
            child->AddSortNode(node);
            node->AddParentTree(child);
            // A corner outside all four children is never stored and gets no back pointer.
            return;
        }
    }
}

void QuadTree::SplitTree() {
    const float hw = rect.width / 2, hh = rect.height / 2;
    const float cx = rect.x + hw, cy = rect.y + hh;
    // Children start with the default capacity, not this node's.
    lu = std::make_unique<QuadTree>(engine::Rect{cx - hw, cy, hw, hh}, depth_ + 1);
    ru = std::make_unique<QuadTree>(engine::Rect{cx, cy, hw, hh}, depth_ + 1);
    ld = std::make_unique<QuadTree>(engine::Rect{cx - hw, cy - hh, hw, hh}, depth_ + 1);
    rd = std::make_unique<QuadTree>(engine::Rect{cx, cy - hh, hw, hh}, depth_ + 1);
    isSplite = true;
    auto nodes = std::move(list);
    list.clear();
    for (const auto& n : nodes) {
        // This tree no longer holds the node itself, so its back pointer goes before the child
        // adds its own.
        n->RemoveParentTree(this);
        AddNodeInSubTree(n);
    }
}

// Searches every leaf by pointer, because UpdateRect has already overwritten the rectangle. Back
// pointers stay as they are, and emptied children are not merged.
void QuadTree::RemoveSortNode(const SortNode* node) {
    if (!isSplite) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const SortNodePtr& n) { return n.get() == node; }),
                   list.end());
        return;
    }
    for (QuadTree* child : {lu.get(), ru.get(), ld.get(), rd.get()}) child->RemoveSortNode(node);
}

int QuadTree::GetCount() const {
    if (!isSplite) return static_cast<int>(list.size());
    return lu->GetCount() + ru->GetCount() + ld->GetCount() + rd->GetCount();
}

// Visits all leaves without pruning. Only corners count: a node at x 5 and 20 wide is not found by
// an area starting at x 10.
void QuadTree::CollectOverlap(const engine::Rect& r, std::vector<SortNodePtr>& out) const {
    if (isSplite) {
        for (const QuadTree* child : {lu.get(), ru.get(), ld.get(), rd.get()})
            child->CollectOverlap(r, out);
        return;
    }
    for (const auto& n : list) {
        if (n->rect.x >= r.xMin() && n->rect.x < r.xMax() && n->rect.y >= r.yMin() &&
            n->rect.y < r.yMax())
            out.push_back(n);
    }
}

std::vector<SortNodePtr> QuadTree::GetOverlapNode(const engine::Rect& r) const {
    std::vector<SortNodePtr> out;
    CollectOverlap(r, out);
    return out;
}

}  // namespace corva
