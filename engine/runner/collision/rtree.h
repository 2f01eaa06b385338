// A two-dimensional R-tree over boxes (Guttman, quadratic split), the broad
// phase of collision events and of rectangle, line and placement queries.
// Nodes come from a pool in blocks of 1024 and are recycled through a free
// list; dropping the tree releases the blocks at once. Main thread only.
//
// Insertion picks the branch of least enlargement (then least area, then
// lowest slot); a full node (MAXNODES) splits quadratically into two groups of
// at least MINNODES; a removal dissolves non-root nodes left below MINNODES and
// re-inserts their branches at their own level, then collapses a root left
// with one child by one level. Broken internal assumptions are reported
// through OV_ASSERT_NAMED under the file name "RTree"; each check keeps a safe
// path so the program goes on.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/support/ov_assert.h"

template <typename ELEMTYPEREAL> struct RTreeRect { ELEMTYPEREAL minX, minY, maxX, maxY; };

// A segment from (x, y) to (x + vx, y + vy); vx is never negative.
template <typename ELEMTYPEREAL> struct RTreeLine { ELEMTYPEREAL x, y, vx, vy; };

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
    // m_count: branches in use (the first m_count slots); m_level: 0 for a
    // leaf, one more per level up; -1 for a node fresh from the pool.
    struct Node {
        int32_t m_count;
        int32_t m_level;
        Branch m_branch[MAXNODES];
        bool IsLeaf() const { return m_level == 0; }
    };
    // Answers true to go on, false to stop the search.
    using Callback = bool (*)(DATATYPE data, void* context);

    static constexpr int32_t kBlockNodes = 1024;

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
    // Whether two rectangles overlap; touching edges and corners count.
    static bool Overlap(const Rect& a, const Rect& b);

    // Pool figures, for tests: blocks allocated and nodes on the free list.
    int32_t BlockCount() const { return m_blockCount; }
    int32_t FreeNodeCount() const;

private:
    // The working set of one split: MAXNODES + 1 branches into two groups.
    struct PartitionVars {
        int32_t m_partition[MAXNODES + 1];
        int32_t m_total;
        int32_t m_minFill;
        int32_t m_count[2];
        Rect m_cover[2];
        ELEMTYPEREAL m_area[2];
        Branch m_branchBuf[MAXNODES + 1];
        Rect m_coverSplit;
        ELEMTYPEREAL m_coverSplitArea;
    };
    // One entry of the re-insertion list of a removal.
    struct ListNode {
        ListNode* m_next;
        Node* m_node;
    };

    Node* AllocNode();
    bool InsertBranch(const Branch& branch, int level);
    void FreeNode(Node* node);
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    void DisconnectBranch(Node* node, int index);
    int PickBranch(const Rect& rect, Node* node) const;
    static Rect CombineRect(const Rect& a, const Rect& b);
    static ELEMTYPEREAL RectArea(const Rect& rect);
    void SplitNode(Node* node, const Branch& branch, Node** newNode);
    static void GetBranches(Node* node, const Branch& branch, PartitionVars* parVars);
    static void ChoosePartition(PartitionVars* parVars, int minFill);
    void LoadNodes(Node* nodeA, Node* nodeB, PartitionVars* parVars);
    static void InitParVars(PartitionVars* parVars, int maxRects, int minFill);
    static void PickSeeds(PartitionVars* parVars);
    static void Classify(int index, int group, PartitionVars* parVars);
    bool RemoveRectRec(const Rect& rect, DATATYPE data, Node* node, ListNode** listNode);
    static bool SearchRec(const Node* node, const Rect& rect, int& count, Callback callback, void* context);
    static bool SearchLineRec(const Node* node, const Line& line, int& count, Callback callback,
                              void* context);

    Node* m_root = nullptr;
    // The node pool: blocks of kBlockNodes never move once allocated; a free
    // node's first word links the next free node.
    Node** m_blocks = nullptr;
    int32_t m_blockCount = 0;
    int32_t m_blockCapacity = 0;
    int32_t m_usedInLastBlock = 0;
    Node* m_freeList = nullptr;
};

#define RTREE_TEMPLATE                                                                                       \
    template <typename DATATYPE, typename ELEMTYPE, typename ELEMTYPEREAL, int MAXNODES, int MINNODES>
#define RTREE_QUAL RTree<DATATYPE, ELEMTYPE, ELEMTYPEREAL, MAXNODES, MINNODES>
#define RTREE_CHECK(cond, text, line) OV_ASSERT_NAMED(cond, text, "RTree", line)

RTREE_TEMPLATE
RTREE_QUAL::RTree() {
    m_blockCapacity = 4;
    m_blocks = static_cast<Node**>(std::calloc(m_blockCapacity, sizeof(Node*)));
    m_blocks[0] = static_cast<Node*>(std::calloc(kBlockNodes, sizeof(Node)));
    m_blockCount = 1;
    m_usedInLastBlock = 0;
    m_root = AllocNode();
    m_root->m_level = 0;
}

RTREE_TEMPLATE
RTREE_QUAL::~RTree() {
    for (int32_t i = 0; i < m_blockCount; ++i)
        std::free(m_blocks[i]);
    std::free(m_blocks);
}

RTREE_TEMPLATE
int32_t RTREE_QUAL::FreeNodeCount() const {
    int32_t n = 0;
    for (Node* node = m_freeList; node != nullptr; node = *reinterpret_cast<Node**>(node))
        ++n;
    return n;
}

RTREE_TEMPLATE
typename RTREE_QUAL::Node* RTREE_QUAL::AllocNode() {
    Node* node;
    if (m_freeList != nullptr) {
        node = m_freeList;
        m_freeList = *reinterpret_cast<Node**>(node);
    } else if (m_usedInLastBlock < kBlockNodes) {
        node = &m_blocks[m_blockCount - 1][m_usedInLastBlock++];
    } else {
        if (m_blockCount == m_blockCapacity) {
            m_blockCapacity *= 2;
            m_blocks = static_cast<Node**>(std::realloc(m_blocks, m_blockCapacity * sizeof(Node*)));
        }
        m_blocks[m_blockCount++] = static_cast<Node*>(std::calloc(kBlockNodes, sizeof(Node)));
        m_usedInLastBlock = 1;
        node = &m_blocks[m_blockCount - 1][0];
    }
    node->m_count = 0;
    node->m_level = -1;
    return node;
}

RTREE_TEMPLATE
void RTREE_QUAL::FreeNode(Node* node) {
    RTREE_CHECK(node, "a_node", 708);
    if (node == nullptr) return;
    *reinterpret_cast<Node**>(node) = m_freeList;
    m_freeList = node;
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRect(const Rect& rect, DATATYPE data, int level) {
    return InsertBranch(Branch{rect, nullptr, data}, level);
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertBranch(const Branch& branch, int level) {
    Node* newNode = nullptr;
    if (!InsertRectRec(branch, m_root, &newNode, level)) return false;
    // The root split: a new root one level up holds the two halves.
    Node* newRoot = AllocNode();
    newRoot->m_level = m_root->m_level + 1;
    AddBranch(Branch{NodeCover(m_root), m_root, DATATYPE{}}, newRoot, nullptr);
    AddBranch(Branch{NodeCover(newNode), newNode, DATATYPE{}}, newRoot, nullptr);
    m_root = newRoot;
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level) {
    if (node->m_level > level) {
        Node* otherNode = nullptr;
        int index = PickBranch(branch.m_rect, node);
        if (!InsertRectRec(branch, node->m_branch[index].m_child, &otherNode, level)) {
            node->m_branch[index].m_rect = CombineRect(branch.m_rect, node->m_branch[index].m_rect);
            return false;
        }
        node->m_branch[index].m_rect = NodeCover(node->m_branch[index].m_child);
        Branch sibling{NodeCover(otherNode), otherNode, DATATYPE{}};
        return AddBranch(sibling, node, newNode);
    }
    if (node->m_level == level) return AddBranch(branch, node, newNode);
    RTREE_CHECK(false, "0", 804);
    return false;
}

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::NodeCover(const Node* node) {
    RTREE_CHECK(node, "a_node", 865);
    if (node == nullptr || node->m_count == 0) return Rect{};
    Rect rect = node->m_branch[0].m_rect;
    for (int i = 1; i < node->m_count; ++i)
        rect = CombineRect(rect, node->m_branch[i].m_rect);
    return rect;
}

RTREE_TEMPLATE
bool RTREE_QUAL::AddBranch(const Branch& branch, Node* node, Node** newNode) {
    RTREE_CHECK(node, "a_node", 885);
    if (node->m_count < MAXNODES) {
        node->m_branch[node->m_count++] = branch;
        return false;
    }
    RTREE_CHECK(newNode, "a_newNode", 896);
    if (newNode == nullptr) return false;
    SplitNode(node, branch, newNode);
    return true;
}

RTREE_TEMPLATE
void RTREE_QUAL::DisconnectBranch(Node* node, int index) {
    RTREE_CHECK(node && (index >= 0) && (index < MAXNODES),
                "a_node && (a_index >= 0) && (a_index < MAXNODES)", 909);
    RTREE_CHECK(node->m_count > 0, "a_node->m_count > 0", 910);
    if (node->m_count <= 0) return;
    node->m_branch[index] = node->m_branch[node->m_count - 1];
    --node->m_count;
}

RTREE_TEMPLATE
int RTREE_QUAL::PickBranch(const Rect& rect, Node* node) const {
    RTREE_CHECK(node, "a_rect && a_node", 927);
    bool first = true;
    ELEMTYPEREAL bestIncr = 0, bestArea = 0;
    int best = 0;
    for (int i = 0; i < node->m_count; ++i) {
        const Rect& cur = node->m_branch[i].m_rect;
        ELEMTYPEREAL area = RectArea(cur);
        ELEMTYPEREAL increase = RectArea(CombineRect(rect, cur)) - area;
        if (first || increase < bestIncr || (increase == bestIncr && area < bestArea)) {
            best = i;
            bestArea = area;
            bestIncr = increase;
            first = false;
        }
    }
    return best;
}

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::CombineRect(const Rect& a, const Rect& b) {
    return Rect{a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
}

RTREE_TEMPLATE
ELEMTYPEREAL RTREE_QUAL::RectArea(const Rect& rect) {
    ELEMTYPEREAL volume = (rect.maxX - rect.minX) * (rect.maxY - rect.minY);
    RTREE_CHECK(volume >= (ELEMTYPEREAL)0, "volume >= (ELEMTYPEREAL)0", 1022);
    return volume;
}

RTREE_TEMPLATE
void RTREE_QUAL::SplitNode(Node* node, const Branch& branch, Node** newNode) {
    RTREE_CHECK(node, "a_node", 986);
    PartitionVars parVars;
    GetBranches(node, branch, &parVars);
    ChoosePartition(&parVars, MINNODES);
    *newNode = AllocNode();
    (*newNode)->m_level = node->m_level;
    node->m_count = 0;
    LoadNodes(node, *newNode, &parVars);
    RTREE_CHECK((node->m_count + (*newNode)->m_count) == parVars.m_total,
                "(a_node->m_count + (*a_newNode)->m_count) == parVars->m_total", 1007);
}

RTREE_TEMPLATE
void RTREE_QUAL::GetBranches(Node* node, const Branch& branch, PartitionVars* parVars) {
    RTREE_CHECK(node, "a_node", 1065);
    RTREE_CHECK(node->m_count == MAXNODES, "a_node->m_count == MAXNODES", 1068);
    for (int i = 0; i < MAXNODES; ++i)
        parVars->m_branchBuf[i] = node->m_branch[i];
    parVars->m_branchBuf[MAXNODES] = branch;
    parVars->m_coverSplit = parVars->m_branchBuf[0].m_rect;
    for (int i = 1; i < MAXNODES + 1; ++i)
        parVars->m_coverSplit = CombineRect(parVars->m_coverSplit, parVars->m_branchBuf[i].m_rect);
    parVars->m_coverSplitArea = RectArea(parVars->m_coverSplit);
}

RTREE_TEMPLATE
void RTREE_QUAL::InitParVars(PartitionVars* parVars, int maxRects, int minFill) {
    parVars->m_count[0] = parVars->m_count[1] = 0;
    parVars->m_area[0] = parVars->m_area[1] = (ELEMTYPEREAL)0;
    parVars->m_total = maxRects;
    parVars->m_minFill = minFill;
    for (int i = 0; i < maxRects; ++i)
        parVars->m_partition[i] = -1;
}

RTREE_TEMPLATE
void RTREE_QUAL::PickSeeds(PartitionVars* parVars) {
    ELEMTYPEREAL area[MAXNODES + 1];
    for (int i = 0; i < parVars->m_total; ++i)
        area[i] = RectArea(parVars->m_branchBuf[i].m_rect);
    // Starts below any possible waste so that the first pair is always taken;
    // later pairs must be strictly more wasteful to replace it.
    ELEMTYPEREAL worst = -parVars->m_coverSplitArea - 1;
    int seed0 = 0, seed1 = 1;
    bool first = true;
    for (int i = 0; i < parVars->m_total - 1; ++i) {
        for (int j = i + 1; j < parVars->m_total; ++j) {
            Rect one = CombineRect(parVars->m_branchBuf[i].m_rect, parVars->m_branchBuf[j].m_rect);
            ELEMTYPEREAL waste = RectArea(one) - area[i] - area[j];
            if (waste > worst || (first && waste == worst)) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
            first = false;
        }
    }
    Classify(seed0, 0, parVars);
    Classify(seed1, 1, parVars);
}

RTREE_TEMPLATE
void RTREE_QUAL::Classify(int index, int group, PartitionVars* parVars) {
    parVars->m_partition[index] = group;
    if (parVars->m_count[group] == 0)
        parVars->m_cover[group] = parVars->m_branchBuf[index].m_rect;
    else
        parVars->m_cover[group] = CombineRect(parVars->m_branchBuf[index].m_rect, parVars->m_cover[group]);
    parVars->m_area[group] = RectArea(parVars->m_cover[group]);
    ++parVars->m_count[group];
}

RTREE_TEMPLATE
void RTREE_QUAL::ChoosePartition(PartitionVars* parVars, int minFill) {
    RTREE_CHECK(parVars, "a_parVars", 1102);
    InitParVars(parVars, MAXNODES + 1, minFill);
    PickSeeds(parVars);
    while (((parVars->m_count[0] + parVars->m_count[1]) < parVars->m_total) &&
           (parVars->m_count[0] < (parVars->m_total - parVars->m_minFill)) &&
           (parVars->m_count[1] < (parVars->m_total - parVars->m_minFill))) {
        ELEMTYPEREAL biggestDiff = (ELEMTYPEREAL)-1;
        int chosen = 0, betterGroup = 0;
        for (int index = 0; index < parVars->m_total; ++index) {
            if (parVars->m_partition[index] != -1) continue;
            const Rect& cur = parVars->m_branchBuf[index].m_rect;
            ELEMTYPEREAL growth0 = RectArea(CombineRect(cur, parVars->m_cover[0])) - parVars->m_area[0];
            ELEMTYPEREAL growth1 = RectArea(CombineRect(cur, parVars->m_cover[1])) - parVars->m_area[1];
            ELEMTYPEREAL diff = growth1 - growth0;
            int group = 0;
            if (diff < 0) {
                diff = -diff;
                group = 1;
            }
            if (diff > biggestDiff) {
                biggestDiff = diff;
                chosen = index;
                betterGroup = group;
            } else if (diff == biggestDiff && parVars->m_count[group] < parVars->m_count[betterGroup]) {
                chosen = index;
                betterGroup = group;
            }
        }
        Classify(chosen, betterGroup, parVars);
    }
    if ((parVars->m_count[0] + parVars->m_count[1]) < parVars->m_total) {
        int group = parVars->m_count[0] >= parVars->m_total - parVars->m_minFill ? 1 : 0;
        for (int index = 0; index < parVars->m_total; ++index) {
            if (parVars->m_partition[index] == -1) Classify(index, group, parVars);
        }
    }
    RTREE_CHECK((parVars->m_count[0] + parVars->m_count[1]) == parVars->m_total,
                "(a_parVars->m_count[0] + a_parVars->m_count[1]) == a_parVars->m_total", 1171);
    RTREE_CHECK((parVars->m_count[0] >= parVars->m_minFill) && (parVars->m_count[1] >= parVars->m_minFill),
                "(a_parVars->m_count[0] >= a_parVars->m_minFill) && (a_parVars->m_count[1] >= "
                "a_parVars->m_minFill)",
                1173);
}

RTREE_TEMPLATE
void RTREE_QUAL::LoadNodes(Node* nodeA, Node* nodeB, PartitionVars* parVars) {
    for (int index = 0; index < parVars->m_total; ++index) {
        int group = parVars->m_partition[index];
        RTREE_CHECK(group == 0 || group == 1,
                    "a_parVars->m_partition[index] == 0 || a_parVars->m_partition[index] == 1", 1187);
        AddBranch(parVars->m_branchBuf[index], group == 1 ? nodeB : nodeA, nullptr);
    }
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRect(const Rect& rect, DATATYPE data) {
    RTREE_CHECK(m_root, "a_rect && a_root", 1294);
    RTREE_CHECK(m_root, "*a_root", 1295);
    ListNode* reInsertList = nullptr;
    if (RemoveRectRec(rect, data, m_root, &reInsertList)) return true;
    // Most recently dissolved first: each orphaned branch goes back at the
    // level of the node that held it.
    while (reInsertList != nullptr) {
        Node* tempNode = reInsertList->m_node;
        RTREE_CHECK(tempNode, "tempNode", 1328);
        for (int i = 0; i < tempNode->m_count; ++i)
            InsertBranch(tempNode->m_branch[i], tempNode->m_level);
        ListNode* next = reInsertList->m_next;
        FreeNode(tempNode);
        delete reInsertList;
        reInsertList = next;
    }
    if (m_root->m_count == 1 && !m_root->IsLeaf()) {
        Node* tempNode = m_root->m_branch[0].m_child;
        FreeNode(m_root);
        m_root = tempNode;
    }
    return false;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRectRec(const Rect& rect, DATATYPE data, Node* node, ListNode** listNode) {
    RTREE_CHECK(node && listNode, "a_rect && a_node && a_listNode", 1348);
    RTREE_CHECK(node->m_level >= 0, "a_node->m_level >= 0", 1349);
    if (node->m_level < 0) return true;
    if (node->IsLeaf()) {
        for (int i = 0; i < node->m_count; ++i) {
            if (node->m_branch[i].m_data == data) {
                DisconnectBranch(node, i);
                return false;
            }
        }
        return true;
    }
    for (int i = 0; i < node->m_count; ++i) {
        if (!Overlap(rect, node->m_branch[i].m_rect)) continue;
        Node* child = node->m_branch[i].m_child;
        if (RemoveRectRec(rect, data, child, listNode)) continue;
        if (child->m_count >= MINNODES) {
            node->m_branch[i].m_rect = NodeCover(child);
        } else {
            *listNode = new ListNode{*listNode, child};
            DisconnectBranch(node, i);
        }
        return false;
    }
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::Overlap(const Rect& a, const Rect& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

RTREE_TEMPLATE
bool RTREE_QUAL::Overlap(const Line& line, const Rect& rect) {
    RTREE_CHECK(line.vx >= 0, "a_line->vx>=0", 1393);
    const ELEMTYPEREAL x1 = line.x + line.vx;
    const ELEMTYPEREAL y1 = line.y + line.vy;
    const ELEMTYPEREAL lowY = line.y < y1 ? line.y : y1;
    const ELEMTYPEREAL highY = line.y < y1 ? y1 : line.y;
    if (line.x >= rect.maxX + 1 || rect.minX > x1 || lowY >= rect.maxY + 1 || rect.minY > highY) return false;
    // A vertical segment that got past the rejection lies within
    // [min x, max x + 1) and meets the y range: it overlaps. Clipping it would
    // divide by its zero width.
    if (x1 == line.x) return true;
    ELEMTYPEREAL xs = line.x, ys = line.y;
    if (rect.minX > line.x) {
        xs = rect.minX;
        ys = line.y + (y1 - line.y) * (rect.minX - line.x) / (x1 - line.x);
    }
    ELEMTYPEREAL ye = y1;
    if (x1 > rect.maxX) ye = y1 + (y1 - ys) * (rect.maxX - x1) / (x1 - xs);
    if (rect.minY > ys && rect.minY > ye) return false;
    return ys < rect.maxY + 1 || ye < rect.maxY + 1;
}

RTREE_TEMPLATE
bool RTREE_QUAL::Search(const Rect& rect, int& count, Callback callback, void* context) const {
    return SearchRec(m_root, rect, count, callback, context);
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchRec(const Node* node, const Rect& rect, int& count, Callback callback, void* context) {
    RTREE_CHECK(node, "a_node", 1627);
    RTREE_CHECK(node->m_level >= 0, "a_node->m_level >= 0", 1628);
    if (node->m_level < 0) return true;
    if (!node->IsLeaf()) {
        for (int i = 0; i < node->m_count; ++i) {
            if (Overlap(rect, node->m_branch[i].m_rect) &&
                !SearchRec(node->m_branch[i].m_child, rect, count, callback, context))
                return false;
        }
        return true;
    }
    for (int i = 0; i < node->m_count; ++i) {
        if (!Overlap(rect, node->m_branch[i].m_rect)) continue;
        ++count;
        if (callback != nullptr && !callback(node->m_branch[i].m_data, context)) return false;
    }
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchLine(const Line& line, int& count, Callback callback, void* context) const {
    return SearchLineRec(m_root, line, count, callback, context);
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchLineRec(const Node* node, const Line& line, int& count, Callback callback,
                               void* context) {
    RTREE_CHECK(node, "a_node", 1521);
    RTREE_CHECK(node->m_level >= 0, "a_node->m_level >= 0", 1522);
    if (node->m_level < 0) return true;
    if (!node->IsLeaf()) {
        for (int i = 0; i < node->m_count; ++i) {
            if (Overlap(line, node->m_branch[i].m_rect) &&
                !SearchLineRec(node->m_branch[i].m_child, line, count, callback, context))
                return false;
        }
        return true;
    }
    for (int i = 0; i < node->m_count; ++i) {
        if (!Overlap(line, node->m_branch[i].m_rect)) continue;
        ++count;
        if (callback != nullptr && !callback(node->m_branch[i].m_data, context)) return false;
    }
    return true;
}

#undef RTREE_CHECK
#undef RTREE_QUAL
#undef RTREE_TEMPLATE
