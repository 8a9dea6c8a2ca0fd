/*
 * Drives the trees with nodes the tests own: a tree links them by address, and the helpers then
 * read those links without changing them. The tests cover order and colour rules through 1000
 * inserts and 600 erases, the bound searches, the shape of the unbalanced tree and the report of a
 * damaged link.
 */
#include "engine/zstdlib/zrbtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/common/lwtest.h"

namespace {

struct Node : ZRBNode {
  int payload;
};

Node MakeNode(ZRBKey key, int payload = 0) {
  Node n{};
  n.key = key;
  n.payload = payload;
  return n;
}

template <class Base>
class PayloadTree : public Base {
 public:
  void CopyPayload(ZRBNode* to, ZRBNode* from) override {
    // Both casts hold because the tests insert only Node objects. Erasing can move a key into
    // another node, and the payload has to follow it.
    static_cast<Node*>(to)->payload = static_cast<Node*>(from)->payload;
  }
};

std::vector<ZRBKey> InOrder(ZBinTree& tree) {
  std::vector<ZRBKey> keys;
  for (ZRBNode* n = tree.Minimum(tree.Root()); n; n = tree.Successor(n)) keys.push_back(n->key);
  return keys;
}

// Black height of a subtree; -1 when a red node has a red child or the heights differ.
int BlackHeight(const ZRBNode* n, const ZRBNode* nil) {
  if (n == nil) return 1;
  // The children's colours are read before either child is compared with nil, so nil must be a
  // real node with a colour.
  if (n->colour == 1 && (n->left->colour == 1 || n->right->colour == 1)) return -1;
  int l = BlackHeight(n->left, nil), r = BlackHeight(n->right, nil);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (n->colour == 0);
}

// The smallest node has no left child, so its left link is the nil node. The tree must not be
// empty.
const ZRBNode* NilOf(ZBinTree& tree) { return tree.Minimum(tree.Root())->left; }

}  // namespace

TEST(ZRBTree, StaysBalancedAndOrderedThroughInsertAndErase) {
  ScopedFatalHook hook;
  PayloadTree<ZRBTree> tree;
  // Sized once up front, because the tree keeps these addresses and a growing vector would move
  // the nodes.
  std::vector<Node> nodes(1000);
  for (int i = 0; i < 1000; ++i) {
    nodes[i] = MakeNode(i, i);
    tree.Insert(&nodes[i]);
  }
  // For 1000 nodes the limit is 2 * log2(1001) = 19.9, cut to 19.
  EXPECT_LE(tree.Height(), int(2 * std::log2(1000 + 1)));
  EXPECT_GT(BlackHeight(tree.Root(), NilOf(tree)), 0);
  tree.Validate();
  EXPECT_EQ(tree.Find(1000), nullptr);
  EXPECT_EQ(tree.Find(-1), nullptr);

  // Erase in random order; the node that leaves is what a pool would get back, and the key named
  // survives in whichever node now holds it.
  std::mt19937 random(7);
  std::vector<ZRBKey> keys(1000);
  for (int i = 0; i < 1000; ++i) keys[i] = i;
  std::shuffle(keys.begin(), keys.end(), random);
  std::vector<ZRBKey> remaining(keys.begin(), keys.end());
  for (int i = 0; i < 600; ++i) {
    // Looked up afresh each round, since an earlier erase may have moved this key to another node.
    ZRBNode* named = tree.Find(keys[i]);
    ASSERT_NE(named, nullptr);
    ZRBNode* left = tree.Erase(named);
    ASSERT_NE(left, nullptr);
    if (left != named) {
      EXPECT_EQ(static_cast<Node*>(named)->payload, named->key);  // payload moved with its key
    }
    remaining.erase(std::find(remaining.begin(), remaining.end(), keys[i]));
  }
  std::sort(remaining.begin(), remaining.end());
  EXPECT_EQ(InOrder(tree), remaining);
  EXPECT_GT(BlackHeight(tree.Root(), NilOf(tree)), 0);
  tree.Validate();
  EXPECT_EQ(hook.calls(), 0);
}

TEST(ZRBTree, BoundSearches) {
  ZRBTree tree;
  Node a = MakeNode(20), b = MakeNode(10), c = MakeNode(30);
  for (Node* n : {&a, &b, &c}) tree.Insert(n);
  struct Case {
    ZRBKey key;
    ZRBNode* notBelow;
    ZRBNode* notAbove;
  } cases[] = {{15, &a, &b}, {31, nullptr, &c}, {10, &b, &b}, {5, &b, nullptr}, {30, &c, &c}};
  // For 15 the nearest keys are 20 above and 10 below; 31 has nothing above it, and 10 finds
  // itself both ways.
  for (const Case& k : cases) {
    EXPECT_EQ(tree.FindNotBelow(k.key), k.notBelow) << k.key;
    EXPECT_EQ(tree.FindNotAbove(k.key), k.notAbove) << k.key;
  }
  EXPECT_EQ(tree.Maximum(tree.Root()), &c);
  EXPECT_EQ(tree.Successor(&c), nullptr);
}

TEST(ZBinTree, PlainTreeKeepsInsertionShapeAndWalksPreorder) {
  ZBinTree tree;
  std::vector<Node> nodes;
  for (ZRBKey k : {50, 30, 70, 20, 40, 60, 80}) nodes.push_back(MakeNode(k));
  for (Node& n : nodes) tree.Insert(&n);
  std::vector<ZRBKey> pre;
  for (ZRBNode* n = tree.Root(); n; n = tree.NextPreorder(n)) pre.push_back(n->key);
  EXPECT_EQ(pre, (std::vector<ZRBKey>{50, 30, 20, 40, 70, 60, 80}));
  EXPECT_EQ(tree.Height(), 3);

  // Erasing a node with two children takes its successor out instead.
  ZRBNode* left = tree.Erase(tree.Root());
  // 60 follows 50 in order and was inserted sixth, so nodes[5] leaves and the root takes over its
  // key.
  EXPECT_EQ(left, &nodes[5]);  // the node that held 60
  EXPECT_EQ(tree.Root()->key, 60);
  EXPECT_EQ(InOrder(tree), (std::vector<ZRBKey>{20, 30, 40, 60, 70, 80}));

  // Ascending inserts without balancing give a list.
  ZBinTree chain;
  std::vector<Node> line;
  for (int i = 0; i < 10; ++i) line.push_back(MakeNode(i));
  for (Node& n : line) chain.Insert(&n);
  EXPECT_EQ(chain.Height(), 10);
}

TEST(ZBinTree, ValidateReportsBrokenParentLink) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ZRBTree tree;
  Node a = MakeNode(1), b = MakeNode(2);
  tree.Insert(&a);
  tree.Insert(&b);
  tree.Validate();
  EXPECT_EQ(hook.calls(), 0);
  // b hangs below a, so naming itself as parent contradicts the link from a; one pass reports this
  // once.
  b.parent = &b;
  tree.Validate();
  EXPECT_EQ(hook.calls(), 1);
}
