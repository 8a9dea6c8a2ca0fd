/*
 * Maintains for a tree group a quadtree of the dynamic nodes below it and two lists, A and B, of
 * tree groups beneath, and answers line and box queries. List entries climb through the enclosing
 * groups and stop at one that is self-contained or carries that list's flag. A node keeps a handle
 * to its tree record and the record a database reference to the node, so each can be found from
 * the other. Until BuildTree has run, inserts and tree queries do nothing in that group.
 */
#include "engine/geomsbase/ztreegroup.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/ztreeindexedobject.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zquadtree.h"

ZGEOM_CLASSINFO(ZTreeGroup, "ZGROUP", GEOMTYPE_ZTREEGROUP, 0);

// The A and B lists of one tree group, from a pool that all tree groups share.
struct ZTreeListing {
  // The entries in use lie packed at the front of each array, in no lasting order, because a
  // removal moves the last one into the gap.
  u16 countA;
  u16 countB;
  ZTreeGroup* a[ZTreeGroup::ListACapacity];
  ZTreeGroup* b[ZTreeGroup::ListBCapacity];
};

namespace {

constexpr int SubTreeRecords = 4;
constexpr float TreeSpan = 32000.0f;
constexpr float SmallestTreeExtent = 1000.0f;
constexpr int CollectCapacity = 256;
constexpr u32 TreeBits = ZBaseGeom::TreeBits;

// The records of every tree group's listing; the pool goes when the last record does.
REFTAB* g_listingPool = nullptr;

ZTreeListing* AllocListing() {
  auto* listing = static_cast<ZTreeListing*>(EngineAlloc(sizeof(ZTreeListing)));
  if (!listing) return nullptr;
  memset(listing, 0, sizeof *listing);
  if (!g_listingPool) g_listingPool = new REFTAB(16, 0);
  g_listingPool->Add(uword(listing));
  return listing;
}

void FreeListing(ZTreeListing* listing) {
  if (!listing) return;
  if (g_listingPool) {
    g_listingPool->TryRemove(uword(listing));
    if (g_listingPool->GetCount() == 0) {
      delete g_listingPool;
      g_listingPool = nullptr;
    }
  }
  EngineFree(listing);
}

// The node-collecting query of the trees reaches the scene's nodes through the database.
const bool g_nodeLinks = [] {
  // Runs once while globals are initialised. The database is looked up inside the callback on each
  // call, as it need not exist yet at this point.
  ZTreeNodeLinks links;
  links.nodeFromRef = [](uword ref) -> ZBaseGeom* {
    ZEngineDataBase* database = EngineDataBase();
    return database ? database->NodeFromRef(u32(ref)) : nullptr;
  };
  links.nodeFlags = [](const ZBaseGeom* node) { return node->GetFlags(); };
  ZTreeNodeQuery::SetLinks(links);
  return true;
}();

// Null for handle 0, which marks a node without a tree record, and while there is no memory
// system.
ZQuadTreeObject* EntryOf(u32 handle) {
  return SysMem && handle ? static_cast<ZQuadTreeObject*>(SysMem->RefToPointer(handle)) : nullptr;
}

// Calls the visit with every node the tree holds that the database still knows; the list is taken
// first, so the visit may change the tree.
template <class Visit>
void VisitTreeNodes(ZQuadTree* tree, Visit visit) {
  REFTAB words(64, 0);
  ZTreeRefTabQuery all(&words);
  tree->ForEach(&all);
  ZEngineDataBase* database = EngineDataBase();
  REFTABITER it;
  words.StartLoop(&it);
  while (uword* record = words.GetNextRecordNoCheck(&it)) {
    ZBaseGeom* node = database ? database->NodeFromRef(u32(record[0])) : nullptr;
    if (node) visit(node);
  }
}

bool IsTreeGroupNode(const ZBaseGeom* node) {
  return node->GetOwner() && node->GetOwner()->IsKindOf(GEOMTYPE_ZTREEGROUP);
}

// Removes an entry from a fixed array by moving the last one into its place.
template <class T>
bool RemoveEntry(T* entries, u16* count, T entry) {
  // Removing a from {a, b, c} leaves {c, b} and a count of 2. Only the first match goes.
  for (u16 i = 0; i < *count; ++i) {
    if (entries[i] != entry) continue;
    entries[i] = entries[--*count];
    return true;
  }
  return false;
}

}  // namespace

ZTreeGroup::~ZTreeGroup() {
  // Children go first: a child tree group takes itself out of this group in its own destructor and
  // needs this group's tables still standing.
  DeleteChildren();
  if (!m_selfContained && GetParent()) {
    if (ZTreeGroup* up = EnclosingTreeGroup()) up->RemoveSubTree(this);
  }
  FreeIndexedObjects();
  FreeTree();
  delete m_subTrees;
  m_subTrees = nullptr;
  FreeListing(m_listing);
  m_listing = nullptr;
}

// Listing ----------------------------------------------------------------------------------------

ZTreeGroup* ZTreeGroup::EnclosingTreeGroup() { return NearestTreeGroup(GetParent()); }

ZTreeListing* ZTreeGroup::Listing(bool make) {
  if (!m_listing && make) m_listing = AllocListing();
  return m_listing;
}

void ZTreeGroup::ReleaseListingIfEmpty() {
  // Frees the arrays as well, so a pointer from GetListA or GetListB is good only until the lists
  // change.
  if (m_listing && m_listing->countA == 0 && m_listing->countB == 0) {
    FreeListing(m_listing);
    m_listing = nullptr;
  }
}

void ZTreeGroup::AddToList(bool listB, ZTreeGroup* entry) {
  // Without memory, or with a full list, the climb ends here and the groups above are not told
  // either.
  ZTreeListing* listing = Listing(true);
  if (!listing) return;
  const int capacity = listB ? ListBCapacity : ListACapacity;
  u16& count = listB ? listing->countB : listing->countA;
  if (count >= capacity) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: The %c list of tree group %s is full (%d entries): %s is not listed", listB ? 'B' : 'A',
        GetShownName(), capacity, entry->GetShownName());
    return;
  }
  (listB ? listing->b : listing->a)[count++] = entry;
  // Say X is added to an inner group within an outer one: with the flag on the inner group the
  // outer one lists that group instead of X, otherwise it lists X too.
  if (!m_selfContained && !(listB ? m_flagB : m_flagA) && GetParent()) {
    if (ZTreeGroup* up = EnclosingTreeGroup()) up->AddToList(listB, entry);
  }
}

void ZTreeGroup::RemoveFromList(bool listB, ZTreeGroup* entry) {
  if (m_listing) {
    bool removed = listB ? RemoveEntry(m_listing->b, &m_listing->countB, entry)
                         : RemoveEntry(m_listing->a, &m_listing->countA, entry);
    if (removed) ReleaseListingIfEmpty();
  }
  // The climb goes on even if the entry was not here, and ends by the same rule as in AddToList;
  // entries therefore have to be moved whenever a flag changes, as SetListFlag does.
  if (!m_selfContained && !(listB ? m_flagB : m_flagA) && GetParent()) {
    if (ZTreeGroup* up = EnclosingTreeGroup()) up->RemoveFromList(listB, entry);
  }
}

int ZTreeGroup::GetListA(ZTreeGroup*** entries) {
  *entries = m_listing ? m_listing->a : nullptr;
  return m_listing ? m_listing->countA : 0;
}

int ZTreeGroup::GetListB(ZTreeGroup*** entries) {
  *entries = m_listing ? m_listing->b : nullptr;
  return m_listing ? m_listing->countB : 0;
}

void ZTreeGroup::SetFlagA(bool on) { SetListFlag(false, on); }

void ZTreeGroup::SetFlagB(bool on) {
  ZEngineDataBase* database = EngineDataBase();
  // A call on a group other than the database's root does nothing, whether it sets or clears.
  if (!database || static_cast<ZGEOM*>(database->GetRootGroup()) != this) return;
  SetListFlag(true, on);
}

// Swaps what the enclosing group lists. If this group holds X and Y, switching on puts the group
// itself above and takes X and Y out there; switching off does the reverse. The group's own list
// keeps X and Y both times.
void ZTreeGroup::SetListFlag(bool listB, bool on) {
  u8& flag = listB ? m_flagB : m_flagA;
  if (on == (flag != 0)) return;
  ZTreeGroup* up = !m_selfContained && GetParent() ? EnclosingTreeGroup() : nullptr;
  // This group stands for its own entries while it has the flag.
  static_assert(ListACapacity >= ListBCapacity);
  ZTreeGroup* own[ListACapacity];
  int count = m_listing ? (listB ? m_listing->countB : m_listing->countA) : 0;
  if (count) memcpy(own, listB ? m_listing->b : m_listing->a, sizeof(ZTreeGroup*) * size_t(count));
  if (on) {
    flag = 1;
    if (!up) return;
    up->AddToList(listB, this);
    for (int i = 0; i < count; ++i) up->RemoveFromList(listB, own[i]);
    return;
  }
  // What the flag kept up goes with it: the indexed objects for A, the tree for B.
  if (listB) {
    FreeTree();
  } else {
    FreeIndexedObjects();
  }
  flag = 0;
  if (!up) return;
  up->RemoveFromList(listB, this);
  for (int i = 0; i < count; ++i) up->AddToList(listB, own[i]);
}

void ZTreeGroup::AddSubTree(ZTreeGroup* tree) {
  if (!m_subTrees) m_subTrees = new REFTAB(SubTreeRecords, 0);
  // A second entry is refused early, since AddToList would list the tree twice.
  if (m_subTrees->Contains(uword(tree))) return;
  m_subTrees->Add(uword(tree));
  if (tree->GetFlagA()) AddToListA(tree);
  if (tree->GetFlagB()) AddToListB(tree);
}

void ZTreeGroup::RemoveSubTree(ZTreeGroup* tree) {
  if (!m_subTrees || !m_subTrees->TryRemove(uword(tree))) return;
  if (tree->GetFlagA()) RemoveFromListA(tree);
  if (tree->GetFlagB()) RemoveFromListB(tree);
  if (m_subTrees->GetCount() == 0) {
    delete m_subTrees;
    m_subTrees = nullptr;
  }
}

void ZTreeGroup::WalkTreeGroups(ZBaseGeom* node, bool add) {
  ZGEOM* owner = node->GetOwner();
  if (!owner || !owner->IsGroup()) return;
  if (owner->IsKindOf(GEOMTYPE_ZTREEGROUP)) {
    auto* tree = static_cast<ZTreeGroup*>(owner);
    // The walk ends at a tree group: it is entered itself, unless self-contained, and the tree
    // groups below it belong to it.
    if (!tree->IsSelfContained()) add ? AddSubTree(tree) : RemoveSubTree(tree);
    return;
  }
  auto* group = static_cast<ZGROUP*>(owner);
  // Stops at the first child that is not a group, so groups are found only while they stand ahead
  // of the other nodes among their siblings.
  for (ZBaseGeom* child = group->GetFirstChild(); child && child->GetOwner() && child->GetOwner()->IsGroup();
       child = child->GetNextSibling())
    WalkTreeGroups(child, add);
}

void ZTreeGroup::OnNodeAdded(ZBaseGeom* node) { WalkTreeGroups(node, true); }

void ZTreeGroup::OnNodeRemoved(ZBaseGeom* node) { WalkTreeGroups(node, false); }

void ZTreeGroup::SetSelfContained(bool on) {
  if (on == (m_selfContained != 0)) return;
  // Turning the switch off takes effect first, so that the subtree is entered above.
  if (!on) m_selfContained = 0;
  if (GetParent()) {
    if (ZTreeGroup* tree = NearestFlagBTreeGroup(GetParent()))
      on ? tree->RemoveSubtreeFromTree(GetNode()) : tree->InsertSubtree(GetNode());
    if (ZTreeGroup* up = EnclosingTreeGroup()) {
      ZTreeGroup* own[ListACapacity];
      int count = m_listing ? m_listing->countA : 0;
      if (count) memcpy(own, m_listing->a, sizeof(ZTreeGroup*) * size_t(count));
      if (on) {
        up->RemoveSubTree(this);
        for (int i = 0; i < count; ++i) up->RemoveFromListA(own[i]);
      } else {
        up->AddSubTree(this);
        for (int i = 0; i < count; ++i) up->AddToListA(own[i]);
      }
    }
  }
  // Switching on takes effect last: SkipsInSubtree passes over a self-contained group, so with the
  // flag set earlier RemoveSubtreeFromTree would leave its nodes in the tree above.
  m_selfContained = on ? 1 : 0;
}

// The index --------------------------------------------------------------------------------------

void ZTreeGroup::NodeBox(ZBaseGeom* node, ZVec3* low, ZVec3* high) {
  // The result is in this group's frame. The group's own box is in it already; a child's is
  // carried up until the group's node is reached, whose own matrix is left out.
  ZVec3 centre = node->GetBoundCenter(), half = node->GetBoundSize();
  if (node != GetNode()) {
    // Composed up the parent chain to this group's frame.
    ZMat3 axes = node->GetMat();
    centre = node->GetMat().LocalToParent(centre) + node->GetPos();
    for (ZBaseGeom* up = node->GetParent(); up && up != GetNode(); up = up->GetParent()) {
      centre = up->GetMat().LocalToParent(centre) + up->GetPos();
      for (ZVec3& row : axes.r) row = up->GetMat().LocalToParent(row);
    }
    // Gives the axis-aligned box around the turned one: half sizes (2, 1, 1) turned a quarter
    // about z become (1, 2, 1).
    Mat3AbsTransform(axes, half);
  }
  *low = centre - half;
  *high = centre + half;
}

void ZTreeGroup::GetTreeBox(ZVec3* low, ZVec3* high) {
  NodeBox(GetNode(), low, high);
  ZBaseGeom* node = GetNode();
  for (GetNextChild(&node); node; GetNextChild(&node)) {
    // A node without extent would stretch the box to its bare position.
    if (node->GetExtent() == 0.0f) continue;
    ZVec3 a, b;
    NodeBox(node, &a, &b);
    for (int i = 0; i < 3; ++i) {
      (*low)[i] = std::min((*low)[i], a[i]);
      (*high)[i] = std::max((*high)[i], b[i]);
    }
  }
}

void ZTreeGroup::BuildTree() {
  FreeTree();
  m_tree = new ZQuadTree(TreeNodeCount);
  ZVec3 low, high;
  GetTreeBox(&low, &high);
  ZVec3 size = high - low;
  float extent = std::max({size.x, size.y, size.z});
  m_tree->SetOrigin((low + high) * 0.5f);
  // Fits the longest side to 32000 tree units: 64000 gives 0.5. Small groups count as 1000, so a
  // side of 200 gives 32 rather than 160. Origin and scale are set before the nodes go in.
  m_tree->SetScale(TreeSpan / std::max(extent, SmallestTreeExtent));
  InsertSubtree(GetNode());
  ZTreeGroup** entries = nullptr;
  int count = GetListB(&entries);
  // InsertSubtree passes over groups with flag B, so each of them fills a tree of its own.
  for (int i = 0; i < count; ++i) entries[i]->BuildTree();
}

void ZTreeGroup::FreeTree() {
  if (!m_tree) return;
  // The nodes' records go through RemoveNode, which finds them by the node's handle; the handle
  // can be cleared only after that, and has to be, or it would refer to a freed record.
  VisitTreeNodes(m_tree, [&](ZBaseGeom* node) {
    if (!node->GetTreeHandle()) return;
    RemoveNode(node);
    node->SetTreeHandle(0);
  });
  // Whatever is left has lost its node: the records go with the tree.
  REFTAB rest(64, 0);
  ZTreeRefTabQuery left(&rest);
  // This callback puts the address of the whole record into the table, found by stepping back from
  // the item embedded in it. The records are collected first and freed after the walk.
  left.callback = [](ZTreeItem* item, ZTreeQuery* query) {
    auto* object =
        reinterpret_cast<ZQuadTreeObject*>(reinterpret_cast<u8*>(item) - offsetof(ZQuadTreeObject, item));
    static_cast<ZTreeRefTabQuery*>(query)->table->Add(uword(object));
    return true;
  };
  m_tree->ForEach(&left);
  REFTABITER it;
  rest.StartLoop(&it);
  while (uword* record = rest.GetNextRecordNoCheck(&it)) EngineFree(reinterpret_cast<void*>(record[0]));
  delete m_tree;
  m_tree = nullptr;
}

bool ZTreeGroup::SkipsInSubtree(ZBaseGeom* node) {
  // The group's own node is never skipped, or a self-contained group could not fill its own tree.
  if (node == GetNode() || !IsTreeGroupNode(node)) return false;
  auto* tree = static_cast<ZTreeGroup*>(node->GetOwner());
  return tree->IsSelfContained() || tree->GetFlagB();
}

void ZTreeGroup::InsertSubtree(ZBaseGeom* node) {
  if (!node || SkipsInSubtree(node)) return;
  // Children come first and regardless of the tests below, so a static or inactive node can still
  // have dynamic children in the tree.
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) InsertSubtree(child);
  if (node == GetNode() || !node->Has(ZBaseGeom::Dynamic) || node->Has(ZBaseGeom::Inactive)) return;
  // A node already in a tree keeps its entry.
  if (!node->GetTreeHandle()) node->AddToTreeGroup();
}

void ZTreeGroup::RemoveSubtreeFromTree(ZBaseGeom* node) {
  if (!node || SkipsInSubtree(node)) return;
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    RemoveSubtreeFromTree(child);
  // Inactive is not tested here, so a node switched off after it was inserted is removed as well.
  if (node != GetNode() && node->Has(ZBaseGeom::Dynamic)) node->RemoveFromTreeGroup(nullptr);
}

u32 ZTreeGroup::InsertNode(ZBaseGeom* node) {
  ZEngineDataBase* database = EngineDataBase();
  if (!m_tree || !database || !SysMem) return 0;
  ZVec3 low, high;
  NodeBox(node, &low, &high);
  // The record holds a database reference, not a pointer, which lets VisitTreeNodes notice a node
  // that is gone.
  ZQuadTreeObject* entry = m_tree->Insert(low, high, database->RefFromNode(node));
  return entry ? SysMem->RefOf(entry) : 0;
}

void ZTreeGroup::MoveNode(ZBaseGeom* node) {
  ZQuadTreeObject* entry = m_tree ? EntryOf(node->GetTreeHandle()) : nullptr;
  if (!entry) return;
  ZVec3 low, high;
  NodeBox(node, &low, &high);
  m_tree->SetObjectBox(entry, low, high);
}

void ZTreeGroup::RemoveNode(ZBaseGeom* node) {
  ZQuadTreeObject* entry = m_tree ? EntryOf(node->GetTreeHandle()) : nullptr;
  if (!entry) return;
  // The record is freed last because its tree node is still read from it. The scene node's handle
  // is untouched; the caller clears it, as FreeTree does.
  m_tree->UnlinkObject(entry);
  m_tree->SetObjectCount(m_tree->GetObjectCount() - 1);
  m_tree->ReleaseEmptyNode(entry->node);
  EngineFree(entry);
}

void ZTreeGroup::PreInit() {
  ZGROUP::PreInit();
  if (!m_tree) return;
  VisitTreeNodes(m_tree, [](ZBaseGeom* node) {
    node->RemoveFromTreeGroup(nullptr);
    node->AddToTreeGroup();
  });
}

// Queries ----------------------------------------------------------------------------------------

void ZTreeGroup::CollectInBox(REFTAB* table, const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize, uword,
                              uword, u32 flag) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  ZEngineDataBase* database = EngineDataBase();
  if (!collision || !database) return;
  ZBaseGeom* nodes[CollectCapacity];
  int count = collision->CollectFlaggedNodesInBox(nodes, CollectCapacity, mat, pos, halfSize, flag);
  for (int i = 0; i < count; ++i) table->Add(database->RefFromNode(nodes[i]));
}

namespace {

// The hit of the collision object in the line's terms. A character's contact frame comes in world
// space; the line keeps its triangle in the hit object's frame, as a mesh's triangle is.
void FillLineHit(ZColiLine* line, const ZCollisionBoxHit& hit, ZGEOM* object) {
  line->hitPoint = hit.point;
  line->hitFraction = hit.t;
  line->hitObject = object;
  const ZVec3 corners[3] = {hit.a, hit.b, hit.c};
  for (int i = 0; i < 3; ++i)
    line->hitTriangle[i] = hit.part >= 0 ? hit.node->WorldToLocalPoint(corners[i]) : corners[i];
}

}  // namespace

bool ZTreeGroup::CollideQueryWithRenderer(ZColiLine* query, uword kind, uword classMask, uword surfaceKind,
                                          uword testStatic, uword testMoving) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!query || !collision || GetNode()->Has(ZBaseGeom::Inactive)) return false;
  ZCollisionBoxHit hit;
  hit.t = query->hitFraction;
  if (!collision->CollideSegment(&hit, int(kind), query->start, query->delta, u32(classMask),
                                 s32(surfaceKind), testStatic != 0, testMoving != 0))
    return false;
  ZGEOM* object = hit.node ? hit.node->GetOwner() : nullptr;
  // A hit on a node without an owner counts as none, and the line is left as it was.
  if (!object) return false;
  FillLineHit(query, hit, object);
  return true;
}

bool ZTreeGroup::TestCandidate(ZColiLine* query, ZBaseGeom* node, const ZVec3& start, const ZVec3& delta,
                               uword testValue, u32 nodeMask, u32 classMask) {
  float entry = 0.0f;
  // A box entered at 0.6 cannot improve on a hit at 0.4, so it is passed over before the costlier
  // tests.
  if (!node->SegmentEntersBox(start, delta, &entry) || entry >= query->hitFraction) return false;
  ZGEOM* owner = node->GetOwner();
  if (owner && owner->IsGroup()) {
    bool hit = false;
    for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      // The loop goes on after a hit, since a later child may be nearer.
      if (!child->IsSwitchedOff() && (child->GetFlags() & TreeBits))
        hit |= TestCandidate(query, child, start, delta, testValue, nodeMask, classMask);
    }
    return hit;
  }
  // A class mask of 0 takes every class.
  if (!owner || !(node->GetFlags() & nodeMask) || (classMask && !(owner->GetTypeId() & classMask)))
    return false;
  float best = query->hitFraction;
  // A hit farther than the best so far is refused; an equal one is taken.
  if (!owner->CollideLine(query, testValue) || query->hitFraction > best) return false;
  query->hitObject = owner;
  return true;
}

// Takes the line twice: from and to, in the tree's frame, pick the candidates, while start and
// delta go to their tests unchanged.
bool ZTreeGroup::QueryAndTest(ZColiLine* query, const ZVec3& from, const ZVec3& to, const ZVec3& start,
                              const ZVec3& delta, uword testValue, u32 nodeMask, u32 classMask) {
  auto* candidates = new ZBaseGeom*[SegmentCandidates];
  ZTreeNodeQuery found(candidates, SegmentCandidates, nodeMask);
  m_tree->QuerySegment(&found, from, to);
  bool hit = false;
  for (int i = 0; i < found.count; ++i)
    hit |= TestCandidate(query, candidates[i], start, delta, testValue, nodeMask, classMask);
  delete[] candidates;
  return hit;
}

bool ZTreeGroup::CollideSegment(ZColiLine* query, uword, const ZVec3& start, const ZVec3& delta,
                                uword testValue, u32 nodeMask, u32 classMask) {
  if (!m_tree || GetNode()->Has(ZBaseGeom::Inactive)) return false;
  // Here start serves as a point of the tree's frame without conversion; CollideLineLocal is the
  // one that converts.
  return QueryAndTest(query, start, start + delta, start, delta, testValue, nodeMask, classMask);
}

bool ZTreeGroup::CollideLineLocal(ZColiLine* query, uword value, const ZVec3& start, const ZVec3& delta,
                                  uword testValue, u32 nodeMask, u32 classMask) {
  if (GetNode()->Has(ZBaseGeom::Inactive)) return false;
  bool hit = false;
  if (m_tree) {
    // Point and direction are converted separately, as a direction takes no translation. Only the
    // candidate search uses the result.
    ZVec3 from = GetNode()->WorldToLocalPoint(start), dir = GetNode()->WorldToLocalDir(delta);
    hit = QueryAndTest(query, from, from + dir, start, delta, testValue, nodeMask, classMask);
  }
  ZTreeGroup** entries = nullptr;
  int count = GetListB(&entries);
  // The list B groups hold trees of their own and are asked even if this group has none.
  for (int i = 0; i < count; ++i)
    hit |= entries[i]->CollideLineLocal(query, value, start, delta, testValue, nodeMask, classMask);
  return hit;
}

int ZTreeGroup::CollectNodesInBox(ZBaseGeom** nodes, ZBaseGeom** end, u32 flagMask, const ZMat3& mat,
                                  const ZVec3& centre, const ZVec3& halfSize, uword, uword) {
  if (!m_tree || end <= nodes) return 0;
  ZVec3 half = halfSize;
  // The query box is axis-aligned, so a turned box is widened to the one around it: nodes near its
  // corners may be returned though they lie outside the box asked for.
  Mat3AbsTransform(mat, half);
  ZTreeNodeQuery found(nodes, int(end - nodes), flagMask);
  m_tree->QueryBox(&found, centre - half, centre + half);
  return found.count;
}

// Indexed objects --------------------------------------------------------------------------------

ZTreeIndexedObject* ZTreeGroup::GetIndexedObject(int index) {
  return index >= 0 && index < IndexedObjectCount ? m_indexed[index] : nullptr;
}

void ZTreeGroup::SetIndexedObject(int index, ZTreeIndexedObject* object) {
  // Takes ownership in both cases: an index out of range deletes the object at once. The slot's
  // former object is deleted first, so the same one must not be set again.
  if (index < 0 || index >= IndexedObjectCount) return delete object;
  delete m_indexed[index];
  m_indexed[index] = object;
}

void ZTreeGroup::IndexedOperationA(int index, uword value) {
  if (ZTreeIndexedObject* object = GetIndexedObject(index)) object->OperationA(value, 0);
}

void ZTreeGroup::IndexedOperationB(int index, uword a, uword b, uword c) {
  if (ZTreeIndexedObject* object = GetIndexedObject(index)) object->OperationB(a, b, c);
}

void ZTreeGroup::FreeIndexedObjects() {
  for (ZTreeIndexedObject*& object : m_indexed) {
    delete object;
    object = nullptr;
  }
}

void ZTreeGroup::SaveIndexedObjects(ZSaveGame* writer, s32 value) {
  for (ZTreeIndexedObject* object : m_indexed) {
    if (object) {
      object->Save(writer);
    } else {
      // An empty slot still writes a 0, because loading reads one entry for each slot in order.
      writer->Write(s32(0));
    }
  }
  m_lastValue = value;
}

bool ZTreeGroup::LoadIndexedObjects(ZLoadGame* reader) {
  FreeIndexedObjects();
  for (ZTreeIndexedObject*& object : m_indexed) object = ZTreeIndexedObject::Load(reader);
  return true;
}

// Properties -------------------------------------------------------------------------------------

void ZTreeGroup::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  if (block->GetType() == DBLK_LONG) {
    // Values left out count as 0, so a block with a single 1 asks for flag B and clears the other
    // two, except that a room still gets flag A.
    s32 values[3] = {};
    for (s32& value : values) {
      if (block->GetType() != DBLK_LONG) break;
      block->GetInts(&value, 1);
    }
    if (IsKindOf(GEOMTYPE_ZROOM)) values[1] = 1;
    SetFlagB(values[0] != 0);
    SetFlagA(values[1] != 0);
    SetSelfContained(values[2] != 0);
  }
  block->NextGroup();
}
