// RunIndex: the runs, the insertion place and the exact lookups it gives for
// a sorted list, against a plain scan of the list, over random link and
// unlink sequences with int and float keys (floats with -0, infinities and
// NaN, which make the list unsorted for a while).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/support/containers/run_index.h"

namespace {

template <typename Key> struct Node {
    Key key{};
    Node* prev = nullptr;
    Node* next = nullptr;
};

template <typename Key> struct Access {
    static Key KeyOf(const Node<Key>* n) { return n->key; }
    static Node<Key>* Next(const Node<Key>* n) { return n->next; }
    static Node<Key>* Prev(const Node<Key>* n) { return n->prev; }
};

template <typename Key> class List {
public:
    using N = Node<Key>;
    using Index = RunIndex<N, Key, Access<Key>>;

    N* head = nullptr;
    N* tail = nullptr;
    Index index;

    void LinkAfter(N* after, N* n) {
        n->prev = after;
        n->next = after != nullptr ? after->next : head;
        (after != nullptr ? after->next : head) = n;
        (n->next != nullptr ? n->next->prev : tail) = n;
    }
    // The owner's own rule when the index cannot be used: from the tail, past
    // every node whose key is above the new one.
    void Insert(N* n) {
        if (n->key == n->key && index.Ready(head)) {
            index.InsertSorted(n, [&](N* after) { LinkAfter(after, n); });
            return;
        }
        N* after = tail;
        while (after != nullptr && n->key < after->key)
            after = after->prev;
        LinkAfter(after, n);
        index.Linked(n);
    }
    void Unlink(N* n) {
        index.Unlinking(n);
        (n->prev != nullptr ? n->prev->next : head) = n->next;
        (n->next != nullptr ? n->next->prev : tail) = n->prev;
        n->prev = n->next = nullptr;
    }

    // The plain scans the index stands in for.
    typename Index::Run ScanRun(Key k) const {
        typename Index::Run run{nullptr, nullptr};
        for (N* n = head; n != nullptr; n = n->next)
            if (n->key == k) {
                if (run.first == nullptr) run.first = n;
                run.last = n;
            }
        return run;
    }
    N* ScanLastAtMost(Key k) const {
        N* last = nullptr;
        for (N* n = head; n != nullptr && n->key <= k; n = n->next)
            last = n;
        return last;
    }
};

template <typename Key>
void CheckAgainstScans(List<Key>& list, const std::vector<Key>& probes, unsigned seed, int step) {
    if (!list.index.Ready(list.head)) return; // unsorted: the owner walks itself
    for (Key k : probes) {
        if (!(k == k)) continue;
        const auto want = list.ScanRun(k);
        const auto got = list.index.RunOf(k);
        ASSERT_EQ(got.first, want.first) << "key " << k << ", seed " << seed << ", step " << step;
        ASSERT_EQ(got.last, want.last) << "key " << k << ", seed " << seed << ", step " << step;
        ASSERT_EQ(list.index.LastAtMost(k), list.ScanLastAtMost(k)) << "key " << k;
    }
}

template <typename Key> void RunRandomSequence(const std::vector<Key>& keys, unsigned seed) {
    std::mt19937 rng(seed);
    List<Key> list;
    std::vector<std::unique_ptr<Node<Key>>> nodes;
    std::vector<Node<Key>*> linked;
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = rng() % 10;
        if (linked.empty() || (op < 4 && linked.size() < 200)) {
            nodes.push_back(std::make_unique<Node<Key>>());
            Node<Key>* n = nodes.back().get();
            n->key = keys[rng() % keys.size()];
            list.Insert(n);
            linked.push_back(n);
        } else {
            const size_t i = rng() % linked.size();
            Node<Key>* n = linked[i];
            list.Unlink(n);
            if (op < 7) { // a key change: out, new key, back in
                n->key = keys[rng() % keys.size()];
                list.Insert(n);
            } else {
                linked.erase(linked.begin() + (std::ptrdiff_t)i);
            }
        }
        CheckAgainstScans(list, keys, seed, step);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(RunIndex, IntKeysMatchThePlainScans) {
    std::vector<int> keys;
    for (int k = -6; k <= 6; ++k)
        keys.push_back(k * 1000);
    for (unsigned seed : {1u, 2u, 3u})
        RunRandomSequence(keys, seed);
}

TEST(RunIndex, FloatKeysMatchThePlainScans) {
    const float inf = std::numeric_limits<float>::infinity();
    // -0 and 0 are one key; NaN now and then leaves the list unsorted until
    // it goes again; whole numbers share their low bits.
    const std::vector<float> keys = {-0.0f, 0.0f, 1.0f,  2.0f,    4.0f,  -4.0f, 0.5f,         1e-30f,
                                     inf,   -inf, 16.0f, 1024.0f, -1.5f, 3.0f,  std::nanf("")};
    for (unsigned seed : {1u, 2u, 3u})
        RunRandomSequence(keys, seed);
}

} // namespace
