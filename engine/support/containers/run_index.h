// RunIndex: an ordered index over an intrusive doubly linked list that is
// kept in ascending key order, so that a sorted insertion finds its place in
// O(log n) instead of walking the list.
//
// Runs. Nodes of equal key lie next to each other in a sorted list; the
// index maps each key to the first and the last node of its run:
//   m_runs   std::map<Key, Run>       key -> {first, last} node of that key
//   m_exact  CHashMap<int, iterator>  key code -> the key's entry in m_runs
// LastAtMost(k) is the node a sorted insertion of key k goes behind (the last
// node whose key is at most k; null: the list head), RunOf gives a run's
// ends.
//
// Order check. The index counts the adjacent pairs (a, b) of the list with
// !(key(a) <= key(b)) and the nodes whose key is unordered (NaN). Only when
// both counts are 0 is the list sorted and the runs mean anything: Ready()
// says so. While the list is not sorted the runs are dropped and the owner
// must use its own walk; when the list becomes sorted again (the node that
// broke the order has left), Ready() rebuilds the runs from the list once.
//
// Protocol. The owner links and unlinks the nodes itself and reports each
// change: Linked(node) right after the node is in the list with its key (or
// InsertSorted, which has the owner link the node), Unlinking(node) right
// before it leaves, with the key it was linked with. A linked node's key
// must not change between those two calls. Access supplies the list:
//   static Key KeyOf(const Node*);
//   static Node* Next(const Node*);
//   static Node* Prev(const Node*);
//
// Exact lookups. Beside the ordered map, m_exact maps each key's code (the
// key itself for int keys; for float keys its bits, with -0 read as 0, so
// that codes are equal exactly when keys compare equal) to the key's entry
// in m_runs. RunOf, the unlinking of a run's end and a sorted insertion
// behind an existing run then cost one hash probe instead of a search down
// the tree; only a key that starts a new run searches the tree.
//
// Not thread-safe; the map's nodes come from the global allocation
// operators (the memory manager), the exact index's slots from the memory
// manager.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <type_traits>

#include "engine/support/containers/hash_map.h"

template <typename Node, typename Key, typename Access> class RunIndex {
public:
    struct Run {
        Node* first;
        Node* last;
    };

    // True when the list is sorted; rebuilds the runs from head (the list's
    // first node) when they were dropped. Queries need it to be true.
    bool Ready(Node* head) {
        if (m_unordered != 0 || m_unorderedKeys != 0) return false;
        if (!m_valid) Rebuild(head);
        return true;
    }

    // The last node whose key is at most key, null when there is none. key
    // must be ordered (not NaN).
    Node* LastAtMost(Key key) const {
        auto it = m_runs.upper_bound(key);
        return it == m_runs.begin() ? nullptr : std::prev(it)->second.last;
    }
    // The last node whose key is below key, null when there is none.
    Node* LastBelow(Key key) const {
        auto it = m_runs.lower_bound(key);
        return it == m_runs.begin() ? nullptr : std::prev(it)->second.last;
    }
    // The first and the last node of exactly this key; both null when no
    // node has it.
    Run RunOf(Key key) const {
        const Iter* it = FindExact(key);
        return it != nullptr ? (*it)->second : Run{nullptr, nullptr};
    }

    // A sorted insertion with one search of the index: link(after) must link
    // node (its key already set) right behind after, the last node whose key
    // is at most its key (null: at the head). Ready() must hold and the key
    // must be ordered.
    template <typename LinkFn> void InsertSorted(Node* node, LinkFn link) {
        const Key key = Access::KeyOf(node);
        // Behind the last node of at most its key and before one above it:
        // the list stays sorted and no count changes.
        if (const Iter* it = FindExact(key)) {
            Run& run = (*it)->second;
            link(run.last);
            run.last = node;
            return;
        }
        auto above = m_runs.upper_bound(key);
        auto run = above == m_runs.begin() ? m_runs.end() : std::prev(above);
        link(run != m_runs.end() ? run->second.last : nullptr);
        AddExact(m_runs.emplace_hint(above, key, Run{node, node}));
    }

    void Linked(Node* node) {
        Node* prev = Access::Prev(node);
        Node* next = Access::Next(node);
        if (prev != nullptr && next != nullptr) m_unordered -= OutOfOrder(prev, next);
        if (prev != nullptr) m_unordered += OutOfOrder(prev, node);
        if (next != nullptr) m_unordered += OutOfOrder(node, next);
        const Key key = Access::KeyOf(node);
        if (!(key == key)) ++m_unorderedKeys;
        if (!m_valid) return;
        if (m_unordered != 0 || m_unorderedKeys != 0) {
            Drop();
            return;
        }
        // Sorted before and after: the node lies within or at an end of the
        // run of its key, or makes a new run.
        const Iter* found = FindExact(key);
        if (found == nullptr) {
            AddExact(m_runs.try_emplace(key, Run{node, node}).first);
            return;
        }
        Run& run = (*found)->second;
        if (run.last == prev) run.last = node;
        if (run.first == next) run.first = node;
    }

    void Unlinking(Node* node) {
        Node* prev = Access::Prev(node);
        Node* next = Access::Next(node);
        if (prev != nullptr) m_unordered -= OutOfOrder(prev, node);
        if (next != nullptr) m_unordered -= OutOfOrder(node, next);
        if (prev != nullptr && next != nullptr) m_unordered += OutOfOrder(prev, next);
        const Key key = Access::KeyOf(node);
        if (!(key == key)) --m_unorderedKeys;
        if (!m_valid) return;
        // Inside its run (sorted, so both neighbours share its key): the
        // run's ends stay.
        if (prev != nullptr && next != nullptr && Access::KeyOf(prev) == key && Access::KeyOf(next) == key)
            return;
        const Iter* found = FindExact(key);
        if (found == nullptr) return;
        Iter it = *found;
        Run& run = it->second;
        if (run.first == node && run.last == node) {
            m_exact.Delete(ExactCode(key));
            m_runs.erase(it);
        } else if (run.first == node)
            run.first = next;
        else if (run.last == node)
            run.last = prev;
    }

    // Forgets everything (the owner emptied its list without unlinking).
    void Clear() {
        ClearRuns();
        m_unordered = 0;
        m_unorderedKeys = 0;
        m_valid = true;
    }

private:
    using Iter = typename std::map<Key, Run>::iterator;
    static_assert(std::is_trivially_copyable_v<Iter>, "the exact index copies map positions bitwise");
    static_assert(std::is_same_v<Key, int> || std::is_same_v<Key, float>, "keys are int or float");

    // Equal for keys that compare equal (ordered keys only). A float's bits
    // are mixed (each step can be undone, so distinct keys keep distinct
    // codes): whole numbers have zero low bits, and the hash map picks a
    // slot by the low bits of its hash.
    static int ExactCode(Key key) {
        if constexpr (std::is_same_v<Key, float>) {
            if (key == 0.0f) return 0;
            uint32_t bits;
            std::memcpy(&bits, &key, sizeof bits);
            bits ^= bits >> 16;
            bits *= 0x7FEB352Du;
            bits ^= bits >> 15;
            return (int)bits;
        } else {
            return key;
        }
    }

    const Iter* FindExact(Key key) const {
        int pos = m_exact.FindPosition(ExactCode(key));
        return pos < 0 ? nullptr : &m_exact.m_elements[pos].v;
    }
    void AddExact(Iter it) { m_exact.Insert(ExactCode(it->first), it); }

    void ClearRuns() {
        m_runs.clear();
        m_exact.Clear();
    }

    static int32_t OutOfOrder(const Node* a, const Node* b) {
        return !(Access::KeyOf(a) <= Access::KeyOf(b));
    }

    void Drop() {
        ClearRuns();
        m_valid = false;
    }

    void Rebuild(Node* head) {
        ClearRuns();
        for (Node* n = head; n != nullptr; n = Access::Next(n)) {
            auto last = m_runs.empty() ? m_runs.end() : std::prev(m_runs.end());
            if (last != m_runs.end() && last->first == Access::KeyOf(n))
                last->second.last = n;
            else
                AddExact(m_runs.emplace_hint(m_runs.end(), Access::KeyOf(n), Run{n, n}));
        }
        m_valid = true;
    }

    std::map<Key, Run> m_runs;
    CHashMap<int, Iter, 4> m_exact; // key code -> its entry in m_runs
    int32_t m_unordered = 0;        // adjacent pairs out of order
    int32_t m_unorderedKeys = 0;    // nodes whose key is NaN
    bool m_valid = true;            // m_runs describes the list
};
