// The open list of the path search (zpfoctreesearch.cpp) over the tree's search node pool. It is
// kept in the tree (openList, openStamp, openSlots) with the pool, so a search resumed in a later slice goes
// on with it. Everything is inline: the search offers and pops nodes in its innermost loop.
#pragma once

#include <vector>

#include "engine/pathfinder/zpfoctreepacked.h"

// The open list over the pool: the nodes waiting to be expanded, but the head (the node being
// expanded), in a binary heap by cost. Nodes of equal cost come out in the order a list kept sorted by
// cost would give them: a node new to the list before the nodes of its cost already there, a node
// whose cost dropped after them. Each entry's stamp keeps that order (new nodes count down, lowered
// ones up), so which of equal routes the search takes does not depend on the heap's shape.
class ZPfOpenList {
 public:
  // The search node's flag bit that marks it as in the list (bit 0 is the search's own).
  static constexpr u8 InList = 0x2;

  explicit ZPfOpenList(ZPfOctreePacked& tree) : m_tree(tree), m_heap(tree.openList) {}

  // The head of a new list, alone in it.
  void Start(u16 index) {
    m_heap.clear();
    m_tree.openStamp = 0;
    Node(index).flags |= InList;
  }
  // A node whose cost dropped goes into the list, or moves within it, at its new cost.
  void Offer(u16 head, u16 index) {
    if (index == head) return;
    ZPfSearchNode& node = Node(index);
    const u32 slot = m_tree.openSlots[index];
    if ((node.flags & InList) && slot < m_heap.size() && m_heap[slot].node == index) {
      return SiftUp(slot, {node.cost, ++m_tree.openStamp, index});
    }
    node.flags |= InList;
    m_heap.emplace_back();
    SiftUp(u32(m_heap.size() - 1), {node.cost, -++m_tree.openStamp, index});
  }
  // The head leaves the list; answers the next head (0: the list is empty).
  u16 Pop(u16 head) {
    Node(head).flags &= u8(~InList);
    if (m_heap.empty()) return 0;
    const u16 next = m_heap.front().node;
    m_heap.front() = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty()) SiftDown(0);
    return next;
  }

 private:
  ZPfSearchNode& Node(u16 index) { return m_tree.PoolNode(index); }

  static bool Before(const ZPfOpenEntry& a, const ZPfOpenEntry& b) {
    return a.cost < b.cost || (a.cost == b.cost && a.stamp < b.stamp);
  }
  void Place(u32 slot, const ZPfOpenEntry& entry) {
    m_heap[slot] = entry;
    m_tree.openSlots[entry.node] = u16(slot);
  }
  // Places the entry at the slot or above it.
  void SiftUp(u32 slot, const ZPfOpenEntry entry) {
    while (slot > 0) {
      const u32 parent = (slot - 1) / 2;
      if (!Before(entry, m_heap[parent])) break;
      Place(slot, m_heap[parent]);
      slot = parent;
    }
    Place(slot, entry);
  }
  void SiftDown(u32 slot) {
    const ZPfOpenEntry entry = m_heap[slot];
    const u32 size = u32(m_heap.size());
    for (;;) {
      u32 child = 2 * slot + 1;
      if (child >= size) break;
      if (child + 1 < size && Before(m_heap[child + 1], m_heap[child])) ++child;
      if (!Before(m_heap[child], entry)) break;
      Place(slot, m_heap[child]);
      slot = child;
    }
    Place(slot, entry);
  }

  ZPfOctreePacked& m_tree;
  std::vector<ZPfOpenEntry>& m_heap;
};
