// Balanced search trees keyed by a signed word: a plain binary tree, the red-black tree built on it,
// and node layouts that owners extend with their own payload.
#pragma once

#include "engine/zstdlib/ztypes.h"

class POOLREFTAB;

// Keys are pointer-width so that a tree can be keyed by address.
using ZRBKey = std::intptr_t;

// Every node starts with these words; owners append their payload behind them.
struct ZRBNode {
  ZRBNode* parent;
  ZRBNode* left;
  ZRBNode* right;
  ZRBKey key;
  uword colour;  // 1 red, 0 black
};

// Unbalanced binary search tree. Missing children and the root's parent are the tree's own
// sentinel; the sentinel never leaves the tree (operations answer null instead).
class ZBinTree {
 public:
  ZBinTree();
  ZBinTree(const ZBinTree&) = delete;
  ZBinTree& operator=(const ZBinTree&) = delete;
  virtual ~ZBinTree();

  virtual void Insert(ZRBNode* node);
  // Takes a node with the node's key out of the tree. With two children the successor is the node
  // that leaves: its key and payload move into the given node. Returns the node that left.
  virtual ZRBNode* Erase(ZRBNode* node);
  virtual ZRBNode* Find(ZRBKey key, ZRBNode* start = nullptr);
  // The node with the smallest key not below the key.
  virtual ZRBNode* FindNotBelow(ZRBKey key, ZRBNode* start = nullptr);
  virtual ZRBNode* Minimum(ZRBNode* node);
  virtual ZRBNode* Maximum(ZRBNode* node);
  virtual ZRBNode* Successor(ZRBNode* node);
  virtual int Height(ZRBNode* node = nullptr);
  virtual void Validate(ZRBNode* node = nullptr);
  virtual ZRBNode* NextPreorder(ZRBNode* node);
  virtual void CopyPayload(ZRBNode* to, ZRBNode* from);

  // The node with the largest key not above the key (address lookups of the region heap).
  ZRBNode* FindNotAbove(ZRBKey key);
  ZRBNode* Root() const { return m_root == &m_nil ? nullptr : m_root; }
  bool IsEmpty() const { return m_root == &m_nil; }

 protected:
  ZRBNode* Nil() { return &m_nil; }
  ZRBNode* OrNull(ZRBNode* node) { return node == &m_nil ? nullptr : node; }
  ZRBNode* StartNode(ZRBNode* start) { return start ? start : m_root; }
  void LinkLeaf(ZRBNode* node);
  // Unlinks the node that leaves on an erase; returns it and the child that took its place.
  ZRBNode* Unlink(ZRBNode* node, ZRBNode** replacement);

  ZRBNode* m_root;
  ZRBNode m_nil;
};

// Red-black tree: insert and erase keep the height within 2 log2(n + 1).
class ZRBTree : public ZBinTree {
 public:
  void Insert(ZRBNode* node) override;
  ZRBNode* Erase(ZRBNode* node) override;

 private:
  void RotateLeft(ZRBNode* x);
  void RotateRight(ZRBNode* x);
  void InsertFixup(ZRBNode* z);
  void EraseFixup(ZRBNode* x);
};

// Red-black map from keys to a value word whose nodes live in a pool table of records.
class ZRBTreeMap : public ZRBTree {
 public:
  explicit ZRBTreeMap(int nodesPerBlock);
  ~ZRBTreeMap() override;

  // The node that left the tree goes back to the pool; the returned address is no longer a node.
  ZRBNode* Erase(ZRBNode* node) override;
  void CopyPayload(ZRBNode* to, ZRBNode* from) override;
  virtual ZRBNode* Add(ZRBKey key, uword value);
  virtual void RemoveKey(ZRBKey key);
  // The value stored under the key; 0 when absent.
  virtual uword FindValue(ZRBKey key);

  static uword& Value(ZRBNode* node) { return static_cast<MapNode*>(node)->value; }

 private:
  // A pool record is the node: its reference word is the parent link, its five extra words hold
  // left, right, key, colour and value.
  struct MapNode : ZRBNode {
    uword value;
  };

  POOLREFTAB* m_pool;
};
