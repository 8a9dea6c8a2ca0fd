/*
 * Links caller-supplied nodes into search trees whose empty links all point at a sentinel inside
 * the tree object, so the code can read a missing child's colour or parent without a null test.
 * The plain tree does the linking and unlinking; the red-black tree calls the same helpers and
 * then repairs colours with rotations. The map adds storage, taking nodes from its pool and
 * handing back whichever node an erase releases. An erase may move a key into another node, so
 * node addresses held by callers do not stay tied to their keys.
 */
#include "engine/zstdlib/zrbtree.h"

#include <initializer_list>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"

namespace {
constexpr uword Red = 1;
constexpr uword Black = 0;
}  // namespace

ZBinTree::ZBinTree() : m_root(&m_nil), m_nil{} {}

ZBinTree::~ZBinTree() = default;

void ZBinTree::LinkLeaf(ZRBNode* node) {
  node->left = node->right = &m_nil;
  ZRBNode* parent = &m_nil;
  for (ZRBNode* at = m_root; at != &m_nil;) {
    parent = at;
    // Equal keys go right, so a later insert of a key sorts after the earlier ones.
    at = node->key < at->key ? at->left : at->right;
  }
  node->parent = parent;
  if (parent == &m_nil) {
    m_root = node;
  } else if (node->key < parent->key) {
    parent->left = node;
  } else {
    parent->right = node;
  }
}

void ZBinTree::Insert(ZRBNode* node) { LinkLeaf(node); }

// Example: with 5 above 3 and 8, erasing 5 unlinks the node of 8, writes key 8 into the given node
// and returns the old node of 8. The colour is not copied, as it belongs to the position in the
// tree.
ZRBNode* ZBinTree::Unlink(ZRBNode* node, ZRBNode** replacement) {
  ZRBNode* out = (node->left == &m_nil || node->right == &m_nil) ? node : Minimum(node->right);
  ZRBNode* child = out->left != &m_nil ? out->left : out->right;
  // Written even when child is the sentinel, since EraseFixup climbs from it through this link.
  child->parent = out->parent;
  if (out->parent == &m_nil) {
    m_root = child;
  } else if (out == out->parent->left) {
    out->parent->left = child;
  } else {
    out->parent->right = child;
  }
  if (out != node) {
    node->key = out->key;
    CopyPayload(node, out);
  }
  *replacement = child;
  return out;
}

ZRBNode* ZBinTree::Erase(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  ZRBNode* child;
  return OrNull(Unlink(node, &child));
}

ZRBNode* ZBinTree::Find(ZRBKey key, ZRBNode* start) {
  ZRBNode* at = StartNode(start);
  while (at != &m_nil && at->key != key) at = key < at->key ? at->left : at->right;
  return OrNull(at);
}

// Each larger key met is the best so far, and only its left side can hold a closer one. With 20
// above 10 and 30, key 15 answers 20.
ZRBNode* ZBinTree::FindNotBelow(ZRBKey key, ZRBNode* start) {
  ZRBNode* best = nullptr;
  for (ZRBNode* at = StartNode(start); at != &m_nil;) {
    if (at->key == key) return at;
    if (at->key > key) {
      best = at;
      at = at->left;
    } else {
      at = at->right;
    }
  }
  return best;
}

// Goes right even on an equal key, so among duplicates the last in order is found.
ZRBNode* ZBinTree::FindNotAbove(ZRBKey key) {
  ZRBNode* best = nullptr;
  for (ZRBNode* at = m_root; at != &m_nil;) {
    if (at->key <= key) {
      best = at;
      at = at->right;
    } else {
      at = at->left;
    }
  }
  return best;
}

ZRBNode* ZBinTree::Minimum(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  while (node->left != &m_nil) node = node->left;
  return node;
}

ZRBNode* ZBinTree::Maximum(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  while (node->right != &m_nil) node = node->right;
  return node;
}

ZRBNode* ZBinTree::Successor(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  if (node->right != &m_nil) return Minimum(node->right);
  ZRBNode* parent = node->parent;
  while (parent != &m_nil && node == parent->right) {
    node = parent;
    parent = parent->parent;
  }
  return OrNull(parent);
}

// Recursing into an empty child passes the sentinel, which is not null, so StartNode does not jump
// back to the root.
int ZBinTree::Height(ZRBNode* node) {
  node = StartNode(node);
  if (node == &m_nil) return 0;
  int left = Height(node->left);
  int right = Height(node->right);
  return 1 + (left > right ? left : right);
}

void ZBinTree::Validate(ZRBNode* node) {
  node = StartNode(node);
  if (node == &m_nil) return;
  for (ZRBNode* child : {node->left, node->right}) {
    if (child == &m_nil) continue;
    if (child->parent != node) {
      ZLOG("ERROR: ZRBTree: broken parent link at key %ld", long(child->key));
      Z_FAIL("every child links back to its parent");
      return;
    }
    Validate(child);
  }
}

ZRBNode* ZBinTree::NextPreorder(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  if (node->left != &m_nil) return node->left;
  if (node->right != &m_nil) return node->right;
  for (ZRBNode* parent = node->parent; parent != &m_nil; node = parent, parent = parent->parent) {
    if (node == parent->left && parent->right != &m_nil) return parent->right;
  }
  return nullptr;
}

// Does nothing here: owners with a payload must override it, or an erase with two children moves
// the key without its data.
void ZBinTree::CopyPayload(ZRBNode*, ZRBNode*) {}

void ZRBTree::RotateLeft(ZRBNode* x) {
  ZRBNode* y = x->right;
  x->right = y->left;
  // The sentinel's parent is left alone because EraseFixup may be standing on the sentinel and
  // still needs that link.
  if (y->left != &m_nil) y->left->parent = x;
  y->parent = x->parent;
  if (x->parent == &m_nil) {
    m_root = y;
  } else if (x == x->parent->left) {
    x->parent->left = y;
  } else {
    x->parent->right = y;
  }
  y->left = x;
  x->parent = y;
}

void ZRBTree::RotateRight(ZRBNode* x) {
  ZRBNode* y = x->left;
  x->left = y->right;
  if (y->right != &m_nil) y->right->parent = x;
  y->parent = x->parent;
  if (x->parent == &m_nil) {
    m_root = y;
  } else if (x == x->parent->right) {
    x->parent->right = y;
  } else {
    x->parent->left = y;
  }
  y->right = x;
  x->parent = y;
}

void ZRBTree::Insert(ZRBNode* node) {
  LinkLeaf(node);
  // A red leaf adds no black node to its path, so the only rule it can break is a red node under a
  // red parent.
  node->colour = Red;
  InsertFixup(node);
}

void ZRBTree::InsertFixup(ZRBNode* z) {
  // The sentinel above the root is black, so a red parent is not the root and the grandparent is a
  // real node.
  while (z->parent->colour == Red) {
    ZRBNode* grand = z->parent->parent;
    bool parentIsLeft = z->parent == grand->left;
    ZRBNode* uncle = parentIsLeft ? grand->right : grand->left;
    if (uncle->colour == Red) {
      z->parent->colour = Black;
      uncle->colour = Black;
      grand->colour = Red;
      z = grand;
      continue;
    }
    if (parentIsLeft) {
      // An inner grandchild is first turned to the outside, so that the one rotation of the
      // grandparent below ends the repair.
      if (z == z->parent->right) {
        z = z->parent;
        RotateLeft(z);
      }
      z->parent->colour = Black;
      z->parent->parent->colour = Red;
      RotateRight(z->parent->parent);
    } else {
      if (z == z->parent->left) {
        z = z->parent;
        RotateRight(z);
      }
      z->parent->colour = Black;
      z->parent->parent->colour = Red;
      RotateLeft(z->parent->parent);
    }
  }
  m_root->colour = Black;
}

ZRBNode* ZRBTree::Erase(ZRBNode* node) {
  if (!node || node == &m_nil) return nullptr;
  ZRBNode* child;
  ZRBNode* out = Unlink(node, &child);
  // Losing a red node changes no black count; losing a black one leaves the paths through child
  // one short.
  if (out->colour == Black) EraseFixup(child);
  // The fix-up may have used the sentinel as a temporary parent; its fields go back to 0.
  m_nil = ZRBNode{};
  return OrNull(out);
}

void ZRBTree::EraseFixup(ZRBNode* x) {
  while (x != m_root && x->colour == Black) {
    bool isLeft = x == x->parent->left;
    ZRBNode* w = isLeft ? x->parent->right : x->parent->left;
    // A red sibling is rotated above the parent, which gives x a black sibling for the cases
    // below.
    if (w->colour == Red) {
      w->colour = Black;
      x->parent->colour = Red;
      if (isLeft) {
        RotateLeft(x->parent);
        w = x->parent->right;
      } else {
        RotateRight(x->parent);
        w = x->parent->left;
      }
    }
    ZRBNode* nearChild = isLeft ? w->left : w->right;
    ZRBNode* farChild = isLeft ? w->right : w->left;
    // Reddening the sibling shortens its side as well, so the shortage moves up to the parent.
    if (nearChild->colour == Black && farChild->colour == Black) {
      w->colour = Red;
      x = x->parent;
      continue;
    }
    // Only the near child is red: rotating the sibling puts a red node on the far side, as the
    // final rotation needs.
    if (farChild->colour == Black) {
      nearChild->colour = Black;
      w->colour = Red;
      if (isLeft) {
        RotateRight(w);
        w = x->parent->right;
      } else {
        RotateLeft(w);
        w = x->parent->left;
      }
    }
    w->colour = x->parent->colour;
    x->parent->colour = Black;
    (isLeft ? w->right : w->left)->colour = Black;
    if (isLeft) {
      RotateLeft(x->parent);
    } else {
      RotateRight(x->parent);
    }
    x = m_root;
  }
  // A red x takes up the missing black here; at the root the shortage applies to every path alike.
  x->colour = Black;
}

ZRBTreeMap::ZRBTreeMap(int nodesPerBlock) : m_pool(new POOLREFTAB(nodesPerBlock, 5)) {
  static_assert(sizeof(MapNode) == 6 * sizeof(uword), "a node is one pool record");
}

ZRBTreeMap::~ZRBTreeMap() {
  while (ZRBNode* root = Root()) Erase(root);
  delete m_pool;
}

ZRBNode* ZRBTreeMap::Erase(ZRBNode* node) {
  ZRBNode* out = ZRBTree::Erase(node);
  // Frees the node that left, which need not be the one passed in.
  if (out) m_pool->RemoveRecord(reinterpret_cast<uword*>(out));
  return out;
}

void ZRBTreeMap::CopyPayload(ZRBNode* to, ZRBNode* from) { Value(to) = Value(from); }

ZRBNode* ZRBTreeMap::Add(ZRBKey key, uword value) {
  auto* node = reinterpret_cast<MapNode*>(m_pool->Add(0));
  // The key must be set before Insert compares it; links and colour are filled in there. An
  // existing equal key is not replaced.
  node->key = key;
  node->value = value;
  Insert(node);
  return node;
}

void ZRBTreeMap::RemoveKey(ZRBKey key) {
  if (ZRBNode* node = Find(key)) Erase(node);
}

uword ZRBTreeMap::FindValue(ZRBKey key) {
  ZRBNode* node = Find(key);
  return node ? Value(node) : 0;
}
