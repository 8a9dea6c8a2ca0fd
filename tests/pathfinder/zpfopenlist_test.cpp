// The path search's open list hands out nodes in the order a list kept sorted by cost gives them,
// ties included: which of several equally cheap routes a search takes hangs on that order. The list
// is driven with random offers, cost drops and pops over a few costs, so most nodes tie, and every
// head it answers is compared with a plain sorted list's.
#include "engine/pathfinder/zpfopenlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/common/lwtest.h"

namespace {

// The sorted list: the head first, then the waiting nodes by cost. A node new to the list goes before
// the nodes of its cost already there, a node whose cost dropped after those of its new cost.
class SortedList {
 public:
  explicit SortedList(const std::vector<float>& cost) : m_cost(cost) {}

  void Start(u16 head) { m_order = {head}; }
  void Offer(u16 index) {
    if (index == m_order.front()) return;
    const auto at = std::find(m_order.begin(), m_order.end(), index);
    if (at == m_order.end()) {
      auto before =
          std::find_if(m_order.begin() + 1, m_order.end(), [&](u16 n) { return m_cost[n] >= m_cost[index]; });
      m_order.insert(before, index);
      return;
    }
    m_order.erase(at);
    auto after =
        std::find_if(m_order.begin() + 1, m_order.end(), [&](u16 n) { return m_cost[n] > m_cost[index]; });
    m_order.insert(after, index);
  }
  // Answers the next head, 0 when the list is empty.
  u16 Pop() {
    m_order.erase(m_order.begin());
    return m_order.empty() ? 0 : m_order.front();
  }
  bool Holds(u16 index) const { return std::find(m_order.begin(), m_order.end(), index) != m_order.end(); }

 private:
  const std::vector<float>& m_cost;
  std::vector<u16> m_order;
};

TEST(ZPfOpenListTest, NodesOfEqualCostLeaveInTheSortedListsOrderOverRandomSearches) {
  CoreEnvironment core;
  constexpr u16 Nodes = 300;
  ZPfOctreePacked tree(true, true);
  tree.AllocateSearchPool(Nodes);
  u32 seed = 7;
  auto next = [&seed](u32 range) {
    return (seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF) % range;
  };
  for (int search = 0; search < 40; ++search) {
    std::vector<float> cost(Nodes, 0.0f);
    for (u16 i = 1; i < Nodes; ++i) tree.PoolNode(i) = {}, cost[i] = float(8 + next(6));
    ZPfOpenList heap(tree);
    SortedList sorted(cost);
    u16 head = 1;
    heap.Start(head);
    sorted.Start(head);
    int steps = 0;
    while (head && steps++ < 2000) {
      // A few nodes reached from the head: new ones, and ones waiting whose cost drops.
      for (u32 offers = next(5); offers > 0; --offers) {
        const u16 index = u16(2 + next(Nodes - 2));
        if (index == head) continue;
        // The search offers a waiting node again only when its cost dropped.
        if (sorted.Holds(index)) cost[index] -= float(1 + next(2));
        tree.PoolNode(index).cost = cost[index];
        heap.Offer(head, index);
        sorted.Offer(index);
      }
      const u16 expected = sorted.Pop();
      ASSERT_EQ(heap.Pop(head), expected) << "search " << search << ", step " << steps;
      head = expected;
    }
  }
}

}  // namespace
