// The collision R-tree: searches against a brute-force walk over the stored
// boxes on random insert/move/remove sequences, the tree's shape invariants,
// the split, node choice ties, condensing and root collapse, edge contacts and
// the segment test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/runner/collision/rtree.h"
#include "engine/support/ov_assert.h"

namespace {

using Tree = RTree<intptr_t, float, float, 6, 2>;
using Rect = Tree::Rect;
using Line = Tree::Line;
using Node = Tree::Node;

std::vector<std::string> g_asserts;

class RTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_asserts.clear();
        g_pAssertHook = [](const char* cond, const char*, int) { g_asserts.emplace_back(cond); };
    }
    void TearDown() override {
        g_pAssertHook = OvAssertDefault;
        EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
    }
};

bool Collect(intptr_t data, void* context) {
    static_cast<std::vector<intptr_t>*>(context)->push_back(data);
    return true;
}

std::set<intptr_t> Found(const Tree& tree, const Rect& r) {
    std::vector<intptr_t> out;
    int count = 0;
    EXPECT_TRUE(tree.Search(r, count, Collect, &out));
    EXPECT_EQ(count, static_cast<int>(out.size()));
    std::set<intptr_t> s(out.begin(), out.end());
    EXPECT_EQ(s.size(), out.size()) << "an entry was visited twice";
    return s;
}

std::set<intptr_t> FoundLine(const Tree& tree, const Line& l) {
    std::vector<intptr_t> out;
    int count = 0;
    EXPECT_TRUE(tree.SearchLine(l, count, Collect, &out));
    return std::set<intptr_t>(out.begin(), out.end());
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX &&
           outer.maxY >= inner.maxY;
}

// Walks the tree checking levels, fill and that each branch covers its child;
// returns the leaf entries.
void CheckNode(const Node* node, bool isRoot, std::vector<intptr_t>& leaves) {
    ASSERT_GE(node->m_level, 0);
    ASSERT_LE(node->m_count, 6);
    if (!isRoot) {
        ASSERT_GE(node->m_count, 2);
    }
    for (int i = 0; i < node->m_count; ++i) {
        const auto& b = node->m_branch[i];
        if (node->IsLeaf()) {
            ASSERT_EQ(b.m_child, nullptr);
            leaves.push_back(b.m_data);
            continue;
        }
        ASSERT_NE(b.m_child, nullptr);
        ASSERT_EQ(b.m_child->m_level, node->m_level - 1);
        ASSERT_TRUE(Contains(b.m_rect, Tree::NodeCover(b.m_child)));
        CheckNode(b.m_child, false, leaves);
    }
}

void CheckShape(const Tree& tree, const std::vector<std::pair<intptr_t, Rect>>& stored) {
    std::vector<intptr_t> leaves;
    CheckNode(tree.Root(), true, leaves);
    std::sort(leaves.begin(), leaves.end());
    std::vector<intptr_t> want;
    for (const auto& [id, r] : stored)
        want.push_back(id);
    std::sort(want.begin(), want.end());
    ASSERT_EQ(leaves, want);
}

Rect RandomRect(std::mt19937& rng, float world) {
    std::uniform_real_distribution<float> pos(0, world), size(0, 40);
    float x = pos(rng), y = pos(rng);
    // Whole-pixel boxes now and then, so that shared edges occur.
    if (rng() % 3 == 0) {
        x = std::floor(x / 8) * 8;
        y = std::floor(y / 8) * 8;
        return Rect{x, y, x + 8, y + 8};
    }
    return Rect{x, y, x + size(rng), y + size(rng)};
}

TEST_F(RTreeTest, SearchesMatchBruteForceOnRandomSequences) {
    for (uint32_t seed : {1u, 7u, 2024u}) {
        std::mt19937 rng(seed);
        Tree tree;
        std::vector<std::pair<intptr_t, Rect>> stored;
        intptr_t nextId = 1;
        for (int op = 0; op < 4000; ++op) {
            int kind = stored.size() < 50 ? 0 : static_cast<int>(rng() % 3);
            if (kind == 0) {
                Rect r = RandomRect(rng, 400);
                tree.InsertRect(r, nextId, 0);
                stored.emplace_back(nextId++, r);
            } else {
                size_t k = rng() % stored.size();
                auto& [id, r] = stored[k];
                // Removal searches with the stored box; a move re-inserts.
                ASSERT_FALSE(tree.RemoveRect(r, id));
                if (kind == 1) {
                    r = RandomRect(rng, 400);
                    tree.InsertRect(r, id, 0);
                } else {
                    stored.erase(stored.begin() + k);
                }
            }
            if (op % 97 != 0) continue;
            CheckShape(tree, stored);
            for (int q = 0; q < 20; ++q) {
                Rect query = RandomRect(rng, 400);
                std::set<intptr_t> want;
                for (const auto& [id, r] : stored)
                    if (Overlaps(query, r)) want.insert(id);
                ASSERT_EQ(Found(tree, query), want) << "seed " << seed << " op " << op;

                std::uniform_real_distribution<float> p(-20, 420);
                Line line{p(rng), p(rng), 0, p(rng) - 200};
                line.vx = std::abs(p(rng) - line.x) * (q % 4 == 0 ? 0 : 1);
                std::set<intptr_t> wantLine;
                for (const auto& [id, r] : stored)
                    if (Tree::Overlap(line, r)) wantLine.insert(id);
                ASSERT_EQ(FoundLine(tree, line), wantLine) << "seed " << seed << " op " << op;
            }
        }
    }
}

TEST_F(RTreeTest, EmptyTreeAndEarlyStop) {
    Tree tree;
    int count = 0;
    EXPECT_TRUE(tree.Search(Rect{-1e9f, -1e9f, 1e9f, 1e9f}, count, Collect, nullptr));
    EXPECT_TRUE(tree.SearchLine(Line{0, 0, 100, 100}, count, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(tree.RemoveRect(Rect{0, 0, 1, 1}, 5));

    for (intptr_t i = 0; i < 100; ++i)
        tree.InsertRect(Rect{float(i), 0, float(i) + 1, 1}, i, 0);
    struct Stop {
        int seen = 0;
        int limit = 0;
    } stop{0, 3};
    auto cb = [](intptr_t, void* c) {
        auto* s = static_cast<Stop*>(c);
        return ++s->seen < s->limit;
    };
    count = 0;
    EXPECT_FALSE(tree.Search(Rect{0, 0, 100, 1}, count, cb, &stop));
    EXPECT_EQ(stop.seen, 3);
    EXPECT_EQ(count, 3);
    stop.seen = 0;
    count = 0;
    EXPECT_FALSE(tree.SearchLine(Line{-5, 0.5f, 200, 0}, count, cb, &stop));
    EXPECT_EQ(count, 3);
    // A null callback only counts.
    count = 0;
    EXPECT_TRUE(tree.Search(Rect{0, 0, 100, 1}, count, nullptr, nullptr));
    EXPECT_EQ(count, 100);
}

TEST_F(RTreeTest, SeventhEntrySplitsRootIntoTwoHalves) {
    Tree tree;
    for (intptr_t i = 0; i < 6; ++i)
        EXPECT_FALSE(tree.InsertRect(Rect{float(i * 10), 0, float(i * 10 + 5), 5}, i, 0));
    EXPECT_TRUE(tree.InsertRect(Rect{60, 0, 65, 5}, 6, 0));
    const Node* root = tree.Root();
    ASSERT_EQ(root->m_level, 1);
    ASSERT_EQ(root->m_count, 2);
    const Node* a = root->m_branch[0].m_child;
    const Node* b = root->m_branch[1].m_child;
    EXPECT_EQ(a->m_count + b->m_count, 7);
    EXPECT_GE(a->m_count, 2);
    EXPECT_GE(b->m_count, 2);
    // The seeds are the two ends (the most wasteful pair): 0 stays in the old
    // node, 6 goes to the new one, and the groups do not interleave.
    auto has = [](const Node* n, intptr_t id) {
        for (int i = 0; i < n->m_count; ++i)
            if (n->m_branch[i].m_data == id) return true;
        return false;
    };
    EXPECT_TRUE(has(a, 0));
    EXPECT_TRUE(has(b, 6));
    EXPECT_LT(Tree::NodeCover(a).maxX, Tree::NodeCover(b).minX);
}

float Area(const Rect& r) {
    return (r.maxX - r.minX) * (r.maxY - r.minY);
}

TEST_F(RTreeTest, NodeChoiceTiesGoToSmallerAreaThenLowerSlot) {
    // Seven boxes split into a left half [0,10]x[0,10] and a right half
    // starting at x = 20; a point at (15, 5) enlarges either by 50.
    struct Case {
        float rightMaxX;
        int wantSlot;
    } cases[] = {
        {25, 1}, // right half area 50 < 100: the smaller wins
        {30, 0}, // equal areas: the lower slot wins
    };
    for (const Case& c : cases) {
        Tree tree;
        const Rect rs[] = {
            {0, 0, 1, 1},    {0, 9, 1, 10}, {9, 0, 10, 10},          {c.rightMaxX - 1, 0, c.rightMaxX, 1},
            {24, 9, 25, 10}, {5, 4, 6, 5},  {20, 0, c.rightMaxX, 10}};
        intptr_t id = 1;
        for (const Rect& r : rs)
            tree.InsertRect(r, id++, 0);
        const Node* root = tree.Root();
        ASSERT_EQ(root->m_count, 2);
        const Rect point{15, 5, 15, 5};
        float grow[2], area[2];
        int before[2];
        for (int k = 0; k < 2; ++k) {
            const Rect& r = root->m_branch[k].m_rect;
            area[k] = Area(r);
            grow[k] = Area(Rect{std::min(r.minX, 15.f), std::min(r.minY, 5.f), std::max(r.maxX, 15.f),
                                std::max(r.maxY, 5.f)}) -
                      area[k];
            before[k] = root->m_branch[k].m_child->m_count;
        }
        ASSERT_EQ(grow[0], grow[1]) << "the fixture must tie on enlargement";
        ASSERT_EQ(area[0] == area[1], c.wantSlot == 0);
        tree.InsertRect(point, 100, 0);
        EXPECT_EQ(root->m_branch[c.wantSlot].m_child->m_count, before[c.wantSlot] + 1) << c.rightMaxX;
        EXPECT_EQ(root->m_branch[1 - c.wantSlot].m_child->m_count, before[1 - c.wantSlot]) << c.rightMaxX;
    }
}

TEST_F(RTreeTest, RemovalCondensesAndCollapsesRoot) {
    Tree tree;
    for (intptr_t i = 0; i < 7; ++i)
        tree.InsertRect(Rect{float(i * 10), 0, float(i * 10 + 5), 5}, i, 0);
    ASSERT_EQ(tree.Root()->m_level, 1);
    const Node* b = tree.Root()->m_branch[1].m_child;
    std::vector<intptr_t> inB;
    for (int i = 0; i < b->m_count; ++i)
        inB.push_back(b->m_branch[i].m_data);
    int freeBefore = tree.FreeNodeCount();
    // Empty the second half down to one entry: it dissolves, its last entry is
    // re-inserted into the first half and the one-child root collapses.
    for (size_t k = 0; k + 1 < inB.size(); ++k) {
        intptr_t id = inB[k];
        EXPECT_FALSE(tree.RemoveRect(Rect{float(id * 10), 0, float(id * 10 + 5), 5}, id));
    }
    const Node* root = tree.Root();
    EXPECT_EQ(root->m_level, 0);
    EXPECT_EQ(root->m_count, 7 - static_cast<int>(inB.size()) + 1);
    EXPECT_EQ(tree.FreeNodeCount(), freeBefore + 2);
    std::set<intptr_t> all = Found(tree, Rect{-100, -100, 1000, 1000});
    EXPECT_TRUE(all.count(inB.back()));
    // Freed nodes are handed out again before fresh ones.
    for (intptr_t i = 0; i < 8; ++i)
        tree.InsertRect(Rect{float(i), 50, float(i) + 1, 51}, 100 + i, 0);
    EXPECT_LT(tree.FreeNodeCount(), freeBefore + 2);
}

TEST_F(RTreeTest, RemovalSearchRectangleAndPoolGrowth) {
    Tree tree;
    for (intptr_t i = 0; i < 3000; ++i)
        tree.InsertRect(
            Rect{float(i % 60) * 10, float(i / 60) * 10, float(i % 60) * 10 + 5, float(i / 60) * 10 + 5}, i,
            0);
    EXPECT_GE(tree.BlockCount(), 1);
    // A rectangle far from the stored box finds nothing and changes nothing.
    EXPECT_TRUE(tree.RemoveRect(Rect{-500, -500, -400, -400}, 61));
    EXPECT_EQ(Found(tree, Rect{10, 10, 15, 15}), std::set<intptr_t>{61});
    // A rectangle that merely overlaps the stored box removes it.
    EXPECT_FALSE(tree.RemoveRect(Rect{14, 14, 20, 20}, 61));
    EXPECT_TRUE(Found(tree, Rect{10, 10, 15, 15}).empty());
    EXPECT_TRUE(tree.RemoveRect(Rect{14, 14, 20, 20}, 61));

    Tree big;
    for (intptr_t i = 0; i < 6000; ++i)
        big.InsertRect(Rect{float(i), 0, float(i) + 1, 1}, i, 0);
    EXPECT_GE(big.BlockCount(), 2);
    EXPECT_EQ(Found(big, Rect{2999.5f, 0, 3000.5f, 1}), (std::set<intptr_t>{2999, 3000}));
}

TEST_F(RTreeTest, EdgeAndCornerContactsOverlap) {
    Tree tree;
    tree.InsertRect(Rect{10, 10, 20, 20}, 1, 0);
    const Rect touching[] = {
        {20, 10, 30, 20}, // right edge
        {0, 0, 10, 10},   // corner
        {10, 20, 20, 20}, // zero-height box on the bottom edge
        {15, 10, 15, 10}, // point on the top edge
    };
    for (const Rect& r : touching)
        EXPECT_EQ(Found(tree, r).size(), 1u) << r.minX << "," << r.minY;
    EXPECT_TRUE(Found(tree, Rect{20.001f, 10, 30, 20}).empty());
}

TEST_F(RTreeTest, SegmentOverlapCases) {
    const Rect box{10, 10, 20, 20};
    struct Case {
        const char* what;
        Line line;
        bool overlaps;
    } cases[] = {
        {"starts at max x + 1", {21, 15, 10, 0}, false},
        {"starts just left of max x + 1", {20.9f, 15, 10, 0}, true},
        {"ends at min x inside the y range", {0, 15, 10, 0}, true},
        {"ends just left of min x", {0, 15, 9.9f, 0}, false},
        {"passes above", {0, 5, 40, 0}, false},
        {"at max y + 1", {0, 21, 40, 0}, false},
        {"diagonal through", {0, 0, 30, 30}, true},
        {"steep, clipped at min x above max y + 1", {0, 0, 12, 40}, false},
        {"steep, clipped at min x below min y", {0, 40, 12, -40}, false},
        {"diagonal entering through the left edge", {5, 30, 10, -15}, true},
        {"clipped at max x, leaving through the bottom", {15, 15, 30, 30}, true},
        {"vertical inside", {15, 0, 0, 30}, true},
        {"vertical between max x and max x + 1", {20.5f, 0, 0, 30}, true},
        {"vertical between max x and max x + 1, above", {20.5f, 0, 0, 5}, false},
        {"vertical at max x + 1", {21, 0, 0, 30}, false},
        {"vertical upward", {15, 30, 0, -25}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tree::Overlap(c.line, box), c.overlaps) << c.what;
}

} // namespace
