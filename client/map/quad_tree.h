#pragma once
// The renderer sorting's ground rectangles (x = world x, y = world z) and the quad trees over
// the map that hold them by their corner (x, y). A tree node divides at `capacity` nodes;
// below kMaxDepth a leaf keeps any number, so nodes sharing one corner (objects parked at a
// pool's root) cannot make it divide forever.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/rect.h"

namespace corva {

class QuadTree;

struct SortNode {
    SortNode();  // a new random id
    std::string id;
    engine::Rect rect;
    int originOrder = 0;
    int newOrder = 0;
    std::vector<QuadTree*> parentTrees;
    bool isOrdered = false;
    // The mark's latest rectangle, written by the mark under the manager lock; the job
    // files the node by it.
    engine::Rect markRect;
    bool isStatic = false;

    bool UpdateRect(const engine::Rect& r, QuadTree& rootTree);
    void AddParentTree(QuadTree* tree);
    void RemoveParentTree(QuadTree* tree);
    void RemoveAllParentTree();
};

using SortNodePtr = std::shared_ptr<SortNode>;

class QuadTree {
  public:
    static constexpr int kMaxDepth = 12;
    explicit QuadTree(engine::Rect area, int depth = 0) : rect(area), depth_(depth) {}

    std::unique_ptr<QuadTree> lu, ru, ld, rd;
    engine::Rect rect;
    int capacity = 50;
    bool isSplite = false;
    std::vector<SortNodePtr> list;

    void AddSortNode(const SortNodePtr& node);
    void AddNodeInSubTree(const SortNodePtr& node);
    bool ContainsID(const std::string& id) const;
    void SplitTree();
    void RemoveSortNode(const SortNode* node);
    int GetCount() const;
    // Whether this node's area holds the rectangle's corner (minimum edges included).
    bool IsInRect(const engine::Rect& r) const;
    bool Holds(float x, float y) const;
    // Every node below whose corner lies in `r` (a fresh list), children in lu, ru, ld, rd
    // order, leaves in list order.
    std::vector<SortNodePtr> GetOverlapNode(const engine::Rect& r) const;
    void CollectOverlap(const engine::Rect& r, std::vector<SortNodePtr>& out) const;

  private:
    int depth_;
};

// Strict overlap of two rectangles taken as stored (a negative size stays negative).
bool RectsOverlap(const engine::Rect& a, const engine::Rect& b);

}  // namespace corva
