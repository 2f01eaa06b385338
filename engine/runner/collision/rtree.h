// A two-dimensional R-tree over boxes (Guttman, quadratic split), the broad
// phase of collision events and of rectangle, line and placement queries.
// Nodes come from a pool in blocks of 1024 and are recycled through a free
// list; dropping the tree releases the blocks at once. Main thread only.
//
// This header fixes the interface; the algorithms follow below it.
#pragma once

#include <cstdint>

template <typename ELEMTYPEREAL>
struct RTreeRect {
    ELEMTYPEREAL minX, minY, maxX, maxY;
};

// A segment from (x, y) to (x + vx, y + vy); vx is never negative.
template <typename ELEMTYPEREAL>
struct RTreeLine {
    ELEMTYPEREAL x, y, vx, vy;
};

template <typename DATATYPE, typename ELEMTYPE, typename ELEMTYPEREAL, int MAXNODES, int MINNODES>
class RTree {
public:
    using Rect = RTreeRect<ELEMTYPEREAL>;
    using Line = RTreeLine<ELEMTYPEREAL>;
    struct Node;
    struct Branch {
        Rect m_rect;
        Node* m_child;
        DATATYPE m_data;
    };
    struct Node {
        int32_t m_count;
        int32_t m_level;
        Branch m_branch[MAXNODES];
        bool IsLeaf() const { return m_level == 0; }
    };
    // Answers true to go on, false to stop the search.
    using Callback = bool (*)(DATATYPE data, void* context);

    // A pool with one block allocated and an empty leaf root.
    RTree();
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    Node* Root() const { return m_root; }

    // Inserts a leaf entry (level 0 for instances); may replace the root.
    // True when the root was split.
    bool InsertRect(const Rect& rect, DATATYPE data, int level = 0);
    // Removes the leaf entry holding data, descending only into branches that
    // overlap rect. False when removed, true when not found.
    bool RemoveRect(const Rect& rect, DATATYPE data);
    // Visits every leaf entry overlapping rect (or that the line may touch),
    // adding each to count and passing it to callback (null: count only).
    // False when a callback stopped the search.
    bool Search(const Rect& rect, int& count, Callback callback, void* context) const;
    bool SearchLine(const Line& line, int& count, Callback callback, void* context) const;
    // Whether a segment may touch a stored box.
    static bool Overlap(const Line& line, const Rect& rect);
    // The union of a node's rectangles in use.
    static Rect NodeCover(const Node* node);

private:
    Node* m_root = nullptr;
    // ... node pool and the algorithms' helpers
};
