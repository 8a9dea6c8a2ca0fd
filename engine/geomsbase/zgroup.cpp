// The group's children, lookups, bounds, containment, flags, properties and save data.
#include "engine/geomsbase/zgroup.h"

#include <cmath>
#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/ztreegroup.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

// Keeps a group's children in a doubly linked list and holds everything derived from them in step.
// AddChild and RemoveChild are where that happens: besides linking, they update the light list,
// the table of bound geoms, the tree groups above, the room lists and the flags of the parents.
// Group children stand before all others in the list, and several loops rely on this by stopping
// at the first child that is no group. Bounds are gathered from the children upward, and the
// containment tests use the stored box first and then the bound geoms, if there are some.
ZGEOM_CLASSINFO(ZGROUP, "ZGEOM", GEOMTYPE_ZGROUP, 0);

namespace {

// Beyond any scene coordinate, yet small enough that high - low of an empty box, -2e38, still fits
// a float.
constexpr float Huge = 1e38f;
constexpr float RootHalfWidth = 2500.0f;
constexpr int BoundTableRecords = 32;
// The low three bits of a stored node address carry a kind, so CollectPairs masks them off to get
// the address back.
constexpr uword PairKindBits = 7;
constexpr uword LightRangeKind = 2;
const char RootName[] = "ROOT";
const char RootPrefix[] = "ROOT\\";
constexpr size_t RootPrefixLength = 5;
const char NotInBounds[] = "MOVETOCREATION";

// Null without a database; callers test for it and then skip the store's part of their work.
GeomBuffer* Store() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGeomStore() : nullptr;
}

bool IsLight(const ZBaseGeom* node) { return (node->GetTypeId() & GEOMTYPE_LIGHT) != 0; }

// A node without an object counts as no group, so GroupOf gives null for it.
bool IsGroupNode(const ZBaseGeom* node) { return node->GetOwner() && node->GetOwner()->IsGroup(); }

ZGROUP* GroupOf(const ZBaseGeom* node) {
  return IsGroupNode(node) ? static_cast<ZGROUP*>(node->GetOwner()) : nullptr;
}

bool IsWorldFileGroup(const ZBaseGeom* node) {
  ZGROUP* group = GroupOf(node);
  return group && (group->GetGroupFlags() & GROUPFLAG_WORLDFILES);
}

// An empty box: maximum -1e38, minimum +1e38 on every axis.
struct Box {
  ZVec3 low{Huge, Huge, Huge};
  ZVec3 high{-Huge, -Huge, -Huge};

  // One axis is enough, since Add changes all three together.
  bool Empty() const { return high.x < low.x; }
  void Add(const ZVec3& a, const ZVec3& b) {
    for (int i = 0; i < 3; ++i) {
      low[i] = std::fmin(low[i], a[i]);
      high[i] = std::fmax(high[i], b[i]);
    }
  }
  ZVec3 Centre() const { return (high + low) * 0.5f; }
  ZVec3 Half() const { return (high - low) * 0.5f; }
};

// The point given in a child's parent frame, in the child's own frame.
ZVec3 IntoChildFrame(const ZBaseGeom* child, const ZVec3& point) {
  // The child's position is taken off before the turn, because it is given in the parent's frame.
  return child->GetMat().ParentToLocal(point - child->GetPos());
}

}  // namespace

// The children go while the bound table still exists, as their removal may reach RemoveBound.
ZGROUP::~ZGROUP() {
  DeleteChildren();
  delete m_boundTable;
  m_boundTable = nullptr;
}

void ZGROUP::DeleteChildren() {
  // The head is read anew on each pass, because deleting a child may already have unlinked it and
  // changed the list.
  while (ZBaseGeom* child = m_firstChild) {
    child->Delete();
    child->Release();
    // A node without object unlinks itself; make sure nothing stays behind.
    if (m_firstChild == child) UnlinkChild(child);
  }
}

// Tree groups ------------------------------------------------------------------------------------

ZTreeGroup* ZGROUP::NearestTreeGroup(ZGEOM* geom) {
  for (; geom; geom = geom->GetParent()) {
    if (geom->IsKindOf(GEOMTYPE_ZTREEGROUP)) return static_cast<ZTreeGroup*>(geom);
  }
  return nullptr;
}

// Tree groups without flag B are passed over, but a self-contained one ends the search with null.
// Flag B is tested first, so a self-contained tree group that has it is still returned.
ZTreeGroup* ZGROUP::NearestFlagBTreeGroup(ZGEOM* geom) {
  for (; geom; geom = geom->GetParent()) {
    if (!geom->IsKindOf(GEOMTYPE_ZTREEGROUP)) continue;
    auto* tree = static_cast<ZTreeGroup*>(geom);
    if (tree->GetFlagB()) return tree;
    if (tree->IsSelfContained()) return nullptr;
  }
  return nullptr;
}

// Children ---------------------------------------------------------------------------------------

u32 ZGROUP::s_treeChanges = 0;

// With groups G1, G2 and others A, B in the list, a new group gives G3 G1 G2 A B. A plain child C
// gives G1 G2 C A B when put at the front and G1 G2 A B C otherwise.
void ZGROUP::LinkChild(ZBaseGeom* child, bool atFront) {
  ++s_treeChanges;
  // Groups first: a group goes to the head; another child to the tail, or right after the last
  // group child when it is to go to the front.
  ZBaseGeom* before = nullptr;
  if (IsGroupNode(child)) {
    before = m_firstChild;
  } else if (atFront) {
    before = m_firstChild;
    while (before && IsGroupNode(before)) before = before->GetNextSibling();
  }
  // No successor means the child goes to the tail. In an empty list both neighbours are null and
  // the child becomes first and last.
  ZBaseGeom* after = before ? before->GetPrevSibling() : m_lastChild;
  child->SetNextSibling(before);
  child->SetPrevSibling(after);
  after ? after->SetNextSibling(child) : void(m_firstChild = child);
  before ? before->SetPrevSibling(child) : void(m_lastChild = child);
  ++m_childCount;
}

// Clears the child's parent too, so whatever needs the way up from the child must be done before
// this call.
void ZGROUP::UnlinkChild(ZBaseGeom* child) {
  ++s_treeChanges;
  ZBaseGeom* prev = child->GetPrevSibling();
  ZBaseGeom* next = child->GetNextSibling();
  prev ? prev->SetNextSibling(next) : void(m_firstChild = next);
  next ? next->SetPrevSibling(prev) : void(m_lastChild = prev);
  child->SetNextSibling(nullptr);
  child->SetPrevSibling(nullptr);
  child->SetParent(nullptr);
  // The test keeps the count from going below 0.
  if (m_childCount) --m_childCount;
}

void ZGROUP::AddChildGeom(ZGEOM* geom, bool atFront, bool notifyEditor) {
  if (geom) AddChild(geom->GetNode(), atFront, notifyEditor);
}

// Takes the child from its old parent, links it here and then tells the surroundings. The parent
// must be set and the child linked before NoteChildAdded, which works on the finished tree.
void ZGROUP::AddChild(ZBaseGeom* child, bool atFront, bool) {
  ZBaseGeom* node = GetNode();
  // A node cannot become its own child; a deeper cycle is not looked for, so the caller must not
  // add one of the group's ancestors.
  if (!child || !node || child == node) return;
  if (child->GetParent()) {
    ZGROUP* old = GroupOf(child->GetParent());
    // An old group removes the child with full notice to its tree groups. This also covers a child
    // that is already in this group: it leaves and is linked again at its new place.
    old ? old->RemoveChild(child, false) : child->SetParent(nullptr);
  }
  // A switched-off group holds no active new child; a child that is already inactive is left
  // alone.
  if (node->Has(ZBaseGeom::Inactive) && !child->Has(ZBaseGeom::Inactive)) child->Deactivate();
  GeomBuffer* store = Store();
  // Both words hold the node's address with the kind in the low bits, so a node at 0x1000 is
  // stored as 0x1002. The store returns the handle to keep for the list.
  if (IsLight(child) && store)
    m_lightList =
        store->AddWordPair(m_lightList, uword(child) | LightRangeKind, uword(child) | LightRangeKind);
  child->SetParent(node);
  LinkChild(child, atFront);
  // Hiding is passed down on entry, but a visible group does not unhide a hidden child.
  if (node->Has(ZBaseGeom::Hidden)) child->SetHidden(true);
  if (child->IsKindOf(GEOMTYPE_ZBOUND)) AddBound(RefOf(child->GetOwner()));
  NoteChildAdded(child);
}

// Runs after linking. The tree groups hear of the child first, then the flags go up the parents,
// then the child gets its moving-group root, and its rooms come last.
void ZGROUP::NoteChildAdded(ZBaseGeom* child) {
  if (ZTreeGroup* tree = NearestTreeGroup(this)) tree->OnNodeAdded(child);
  if (ZTreeGroup* tree = NearestFlagBTreeGroup(this)) tree->InsertSubtree(child);
  ZGROUP* childGroup = GroupOf(child);
  // RemoveChild does not take this mark or the light mark off again, so a set flag means such a
  // child may be below, not that one is.
  if (child->Has(ZBaseGeom::Dynamic) || (childGroup && (childGroup->GetGroupFlags() & GROUPFLAG_DYNAMIC)))
    MarkContainsDynamic();
  if (IsLight(child) || (childGroup && (childGroup->GetGroupFlags() & GROUPFLAG_LIGHT))) {
    for (ZGEOM* geom = this; geom; geom = geom->GetParent()) {
      if (geom->IsGroup()) static_cast<ZGROUP*>(geom)->ModifyGroupFlags(GROUPFLAG_LIGHT, 0);
    }
  }
  ZBaseGeom* node = GetNode();
  // A dynamic group is itself the root its children follow; a group inside a moving one hands on
  // the root it follows.
  if (node->Has(ZBaseGeom::Dynamic)) {
    child->SetDynamicGroupRoot(node);
  } else if (node->Has(ZBaseGeom::InDynamicGroup) && node->GetRoomListNode()) {
    child->SetDynamicGroupRoot(node->GetRoomListNode());
  } else if (child->Has(ZBaseGeom::InDynamicGroup) && !child->Has(ZBaseGeom::Dynamic)) {
    // Taken out of a moving group: the subtree no longer follows that group's rooms, and may be made
    // dynamic on its own.
    child->ClearDynamicGroupRoot();
  }
  // A dynamic child that is switched on gets a tree entry of its own, unless it has one, and a
  // room from its parent.
  if (child->Has(ZBaseGeom::Dynamic) && !child->IsSwitchedOff()) {
    if (!child->GetTreeHandle()) child->AddToTreeGroup();
    child->AssignToParentRoom();
  }
  // The child and its subtree join the member lists of their rooms.
  child->AddToRoomLists(nullptr);
}

// Undoes AddChild from the outside in: rooms and tree entries go while the child is still linked
// and its parent known, and UnlinkChild follows. A quiet removal leaves out the notice to the tree
// groups above.
void ZGROUP::RemoveChild(ZBaseGeom* child, bool quiet) {
  ZBaseGeom* node = GetNode();
  // A child of another group is left untouched.
  if (!child || !node || child->GetParent() != node) return;
  child->RemoveFromRoomLists(nullptr);
  if (child->Has(ZBaseGeom::Dynamic) && !child->IsSwitchedOff()) {
    child->RemoveFromTreeGroup(nullptr);
    child->ReleaseRoomList();
  }
  if (node->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup))
    child->ModifyFlags(ZBaseGeom::LightListDirty, 0);
  if (!quiet) {
    if (ZTreeGroup* tree = NearestFlagBTreeGroup(this)) tree->RemoveSubtreeFromTree(child);
    if (ZTreeGroup* tree = NearestTreeGroup(this)) tree->OnNodeRemoved(child);
  }
  GeomBuffer* store = Store();
  if (IsLight(child) && store) store->RemoveWordPair(m_lightList, uword(child));
  UnlinkChild(child);
  // The reference is that of the child's object, so a node whose object is gone has nothing to
  // look up here.
  if (child->IsKindOf(GEOMTYPE_ZBOUND) && child->GetOwner()) RemoveBound(RefOf(child->GetOwner()));
}

// Returns null when the store makes no node; otherwise the new node is already a child when its
// object is returned.
ZGEOM* ZGROUP::CreateChild(const char* name, const char* className, bool atFront, bool notifyEditor) {
  GeomBuffer* store = Store();
  ZBaseGeom* node = store ? store->CreateGeomByClassName(name, className, nullptr, nullptr) : nullptr;
  if (!node) return nullptr;
  AddChild(node, atFront, notifyEditor);
  return node->GetOwner();
}

ZGEOM* ZGROUP::CreateChildOfType(const char* name, u32 ref, u32 typeId, bool atFront, bool notifyEditor) {
  ZEngineDataBase* database = EngineDataBase();
  // While a creation context exists, the type is turned into its class name and the child is made
  // by CreateChild; an unknown type gives null.
  if (database && database->HasCreationContext()) {
    ZGEOMCLASSINFO* info = ZEngineDataBase::FindGeomClassInfoByTypeId(typeId);
    return info ? CreateChild(name, info->GetName(), atFront, notifyEditor) : nullptr;
  }
  GeomBuffer* store = Store();
  ZBaseGeom* node = store ? store->CreateGeomByType(name, typeId, nullptr) : nullptr;
  if (!node) return nullptr;
  // The object store makes the node from the type; the reference names the data it came from.
  (void)ref;
  AddChild(node, atFront, notifyEditor);
  return node->GetOwner();
}

// Moves one step in depth-first order, parents before children. For a group S with children G and
// B, and A inside G, the steps from S are G, A, B and null. The iterator must be the group's own
// node or one below it, since the climb ends only at that node.
void ZGROUP::WalkSubtree(ZBaseGeom** iterator, bool groupsOnly, bool outsideRooms) {
  ZBaseGeom* start = GetNode();
  ZBaseGeom* node = *iterator;
  do {
    // With outsideRooms a room is still returned but its contents are skipped. The starting node
    // is entered even when it is a room.
    bool descend = node == start || !(outsideRooms && node->IsKindOf(GEOMTYPE_ZROOM));
    ZBaseGeom* first = descend ? node->GetFirstChild() : nullptr;
    if (first) {
      node = first;
      // This goes to the loop's condition, so the step ends here unless only groups are wanted and
      // this node is none.
      continue;
    }
    while (node != start && !node->GetNextSibling()) node = node->GetParent();
    // Having climbed back to the start, the walk is over and the iterator becomes null.
    node = node == start ? nullptr : node->GetNextSibling();
  } while (node && groupsOnly && !IsGroupNode(node));
  *iterator = node;
}

// To begin, the caller sets the iterator to the group's own node; a null iterator stays null, so a
// call after the end does no harm.
void ZGROUP::GetNextChild(ZBaseGeom** iterator) {
  if (*iterator) WalkSubtree(iterator, false, false);
}

void ZGROUP::GetNextGroup(ZBaseGeom** iterator) {
  if (*iterator) WalkSubtree(iterator, true, false);
}

void ZGROUP::GetNextChildOutsideRooms(ZBaseGeom** iterator) {
  if (*iterator) WalkSubtree(iterator, false, true);
}

// Counts the parents: 0 for the root, 1 for its children.
int ZGROUP::GetDepth() {
  int depth = 0;
  for (ZBaseGeom* node = GetNode() ? GetNode()->GetParent() : nullptr; node; node = node->GetParent())
    ++depth;
  return depth;
}

// Marks this group as well as the groups above it.
void ZGROUP::MarkContainsDynamic() {
  for (ZGEOM* geom = this; geom; geom = geom->GetParent()) {
    if (geom->IsGroup()) static_cast<ZGROUP*>(geom)->ModifyGroupFlags(GROUPFLAG_DYNAMIC, 0);
  }
}

u32 ZGROUP::ModifyGroupFlags(u32 set, u32 clear) {
  // Clearing comes before setting, so a bit named in both ends up set: flags 6 with set 1 and
  // clear 2 give 5.
  const u32 flags = (m_groupFlags & ~clear) | set;
  // A walk of the tree may leave a group out by its flags.
  if (flags != m_groupFlags) ZBaseGeom::NotePlacementChange();
  m_groupFlags = flags;
  return m_groupFlags;
}

// Lookups ----------------------------------------------------------------------------------------

ZGEOM* ZGROUP::FindChild(const char* path, ZBaseGeom* after) {
  if (!path) return nullptr;
  // Only a group without parent answers to the root's name, in upper or lower case.
  if (!GetParent() && StrCmpNoCase(path, RootName) == 0) return this;
  return after ? FindChildAfter(path, after) : FindChildByPath(path);
}

// Continues a search among the siblings behind the given node. Only the last part of the path
// counts, so "Hall\Door" looks for "Door"; the parts before it are not checked again.
ZGEOM* ZGROUP::FindChildAfter(const char* path, ZBaseGeom* after) {
  const char* last = strrchr(path, '\\');
  const char* pattern = last ? last + 1 : path;
  for (ZBaseGeom* node = after->GetNextSibling(); node; node = node->GetNextSibling()) {
    if (IsWorldFileGroup(node) || !node->GetOwner()) continue;
    if (WildcardCompare(node->GetOwner()->GetShownName(), pattern) == 0) return node->GetOwner();
  }
  return nullptr;
}

ZGEOM* ZGROUP::FindChildByPath(const char* path) {
  // The prefix is dropped only when something follows it, so "ROOT\Hall\Door" becomes "Hall\Door".
  // Unlike the test for the root's own name, this one depends on upper and lower case.
  if (strlen(path) > RootPrefixLength && strncmp(path, RootPrefix, RootPrefixLength) == 0)
    path += RootPrefixLength;
  const char* slash = strchr(path, '\\');
  // The last part of a path may name any child and is matched as a wildcard pattern; the parts
  // before it must be whole group names.
  if (!slash) {
    for (ZBaseGeom* node = m_firstChild; node; node = node->GetNextSibling()) {
      if (IsWorldFileGroup(node) || !node->GetOwner()) continue;
      if (WildcardCompare(node->GetOwner()->GetShownName(), path) == 0) return node->GetOwner();
    }
    return nullptr;
  }
  // Same-named groups are all tried.
  size_t length = size_t(slash - path);
  // Stops at the first child that is no group, which is enough because LinkChild keeps the groups
  // in front.
  for (ZBaseGeom* node = m_firstChild; node && IsGroupNode(node); node = node->GetNextSibling()) {
    if (IsWorldFileGroup(node)) continue;
    const char* name = node->GetOwner()->GetName();
    // The lengths are compared first; otherwise the part "Hall" would also match a group "Hallway"
    // by its first four letters.
    if (!name || strlen(name) != length || StrNCmpNoCase(name, path, length) != 0) continue;
    if (ZGEOM* found = GroupOf(node)->FindChild(slash + 1)) return found;
  }
  return nullptr;
}

// Unlike FindChildByPath, the first group with a matching name and one of the mask's flags decides
// the result: when the rest of the path is not found in it, later groups of that name are not
// tried. World-file groups are not left out here. A mask of 0 finds nothing.
ZGEOM* ZGROUP::FindGroupByPath(const char* path, u32 groupFlagMask) {
  if (!path) return nullptr;
  const char* slash = strchr(path, '\\');
  size_t length = slash ? size_t(slash - path) : strlen(path);
  for (ZBaseGeom* node = m_firstChild; node && IsGroupNode(node); node = node->GetNextSibling()) {
    ZGROUP* group = GroupOf(node);
    const char* name = group->GetShownName();
    if (!(group->GetGroupFlags() & groupFlagMask) || strlen(name) != length ||
        StrNCmpNoCase(name, path, length) != 0)
      continue;
    return slash ? group->FindChild(slash + 1) : group;
  }
  return nullptr;
}

// Bounds -----------------------------------------------------------------------------------------

bool ZGROUP::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  // The node's box and the group's own box take in the same children; they differ only by the flat
  // square that a root with debug drawing adds to the node's box.
  Box nodeBox, groupBox;
  if (!GetParent() && (GetFlags() & GEOMDEBUG_DRAW))
    nodeBox.Add({-RootHalfWidth, 0, -RootHalfWidth}, {RootHalfWidth, 0, RootHalfWidth});
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    // Dynamic children are left out, so their movement does not make this box out of date.
    if (child->Has(ZBaseGeom::Dynamic) || (owner && owner->IsExcludedFromBounds())) continue;
    if (owner && owner->GetName() && strcmp(owner->GetName(), NotInBounds) == 0) continue;
    ZVec3 centre, half;
    if (!child->GetBoundsInParent(&centre, &half)) continue;
    nodeBox.Add(centre - half, centre + half);
    groupBox.Add(centre - half, centre + half);
  }
  // With nothing to enclose, the node's box is cleared and the group's own becomes a zero box at
  // its origin, so the 1e38 limits are never stored.
  if (nodeBox.Empty()) {
    node->ClearBox();
  } else {
    node->SetBox(nodeBox.Centre(), nodeBox.Half());
  }
  m_boundCenter = groupBox.Empty() ? ZVec3{} : groupBox.Centre();
  m_boundSize = groupBox.Empty() ? ZVec3{} : groupBox.Half();
  return !nodeBox.Empty();
}

// The subgroups come first, as this group's box is built from theirs. The loop may stop at the
// first plain child because groups lead the list.
void ZGROUP::RecalcBoundsDeep() {
  for (ZBaseGeom* child = m_firstChild; child && IsGroupNode(child); child = child->GetNextSibling())
    GroupOf(child)->RecalcBoundsDeep();
  RecalcBounds();
}

// Goes through every child, not just groups: plain ones calculate their own bounds and subgroups
// recurse, and only then is this box gathered from the results.
void ZGROUP::UpdateBoundsDeep() {
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling()) {
    if (ZGROUP* group = GroupOf(child)) {
      group->UpdateBoundsDeep();
    } else {
      child->CalcBounds(false);
    }
  }
  GetBounds();
}

// Gives the child's box in this group's frame. A subgroup's stored box is not used but gathered
// afresh, so that skipHidden applies at all depths; false means it had nothing to enclose.
bool ZGROUP::ChildBox(ZBaseGeom* child, bool skipHidden, ZVec3* low, ZVec3* high) {
  ZVec3 centre = child->GetBoundCenter(), half = child->GetBoundSize();
  if (ZGROUP* group = GroupOf(child)) {
    group->GetChildrenBox(&centre, &half, skipHidden);
    if (half.x < 0.0f) return false;
  }
  // The centre is turned and moved, the half size only turned, and the result encloses the turned
  // box along the axes: half sizes (1, 2, 3) under a quarter turn about z become (2, 1, 3).
  centre = child->GetMat().LocalToParent(centre) + child->GetPos();
  Mat3AbsTransform(child->GetMat(), half);
  *low = centre - half;
  *high = centre + half;
  return true;
}

// Works like GetBounds but stores nothing and can leave out children that are hidden or switched
// off.
void ZGROUP::GetChildrenBox(ZVec3* centre, ZVec3* halfSize, bool skipHidden) {
  Box box;
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    if (child->Has(ZBaseGeom::Dynamic) || (owner && owner->IsExcludedFromBounds())) continue;
    if (skipHidden && child->Has(ZBaseGeom::Inactive | ZBaseGeom::Hidden)) continue;
    ZVec3 low, high;
    if (ChildBox(child, skipHidden, &low, &high)) box.Add(low, high);
  }
  // A negative half size tells the caller that the box is empty; ChildBox tests for it.
  if (box.Empty()) {
    *centre = {};
    *halfSize = {-Huge, -Huge, -Huge};
    return;
  }
  *centre = box.Centre();
  *halfSize = box.high - *centre;
}

// Containment ------------------------------------------------------------------------------------

void ZGROUP::AddBound(u32 ref) {
  // The table exists only once a bound has been added. Its absence means that the box alone
  // decides what lies inside.
  if (!m_boundTable) m_boundTable = new REFTAB(BoundTableRecords, 0);
  if (!m_boundTable->Contains(ref)) m_boundTable->Add(ref);
}

void ZGROUP::RemoveBound(u32 ref) {
  if (!m_boundTable) return;
  m_boundTable->TryRemove(ref);
  // An empty table must not stay behind: ContainsPoint would then find the point in no bound and
  // answer false, instead of relying on the box alone.
  if (m_boundTable->GetCount() == 0) {
    delete m_boundTable;
    m_boundTable = nullptr;
  }
}

// A positive margin shrinks the volume: with a half size of 10 and a margin of 1 the point must
// lie within 9 of the centre on each axis. Point and box are both in this group's frame.
bool ZGROUP::ContainsPoint(const ZVec3& point, float margin) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(point[i] - m_boundCenter[i]) > m_boundSize[i] - margin) return false;
  }
  if (!m_boundTable) return true;
  bool inside = false;
  REFTABITER it;
  m_boundTable->StartLoop(&it);
  while (uword* record = m_boundTable->GetNextRecordNoCheck(&it)) {
    ZGEOM* bound = GeomOf(u32(record[0]));
    // References to bounds that no longer live are dropped here. The loop therefore runs to its
    // end even after a bound has been found to hold the point.
    if (!bound) {
      m_boundTable->RemoveAt(&it);
      continue;
    }
    if (!inside && bound->ContainsPoint(IntoChildFrame(bound->GetNode(), point), margin)) inside = true;
  }
  return inside;
}

// Without bounds this is the distance to the box, 0 inside it. For a box at the origin with half
// sizes of 10, the point (13, 14, 0) is outside by (3, 4, 0), which gives 5.
float ZGROUP::DistanceToPoint(const ZVec3& point) {
  if (!m_boundTable) {
    ZVec3 outside;
    for (int i = 0; i < 3; ++i)
      outside[i] = std::fmax(std::fabs(point[i] - m_boundCenter[i]) - m_boundSize[i], 0.0f);
    return outside.Length();
  }
  // The nearest bound counts; if none in the table is alive, the result stays 1e38.
  float nearest = Huge;
  REFTABITER it;
  m_boundTable->StartLoop(&it);
  while (uword* record = m_boundTable->GetNextRecordNoCheck(&it)) {
    if (ZGEOM* bound = GeomOf(u32(record[0])))
      nearest = std::fmin(nearest, bound->DistanceToPoint(IntoChildFrame(bound->GetNode(), point)));
  }
  return nearest;
}

// The box serves as a quick refusal. With bounds present, the line must also hit one of them, and
// the first hit ends the search.
bool ZGROUP::TestLineThroughBounds(const ZVec3& start, const ZVec3& delta, uword out) {
  ZVec3 low = m_boundCenter - m_boundSize, high = m_boundCenter + m_boundSize;
  float entry = 0.0f;
  if (!RayBoxIntersect(low.x, low.y, low.z, high.x, high.y, high.z, start.x, start.y, start.z, delta.x,
                       delta.y, delta.z, entry))
    return false;
  if (!m_boundTable) return true;
  REFTABITER it;
  m_boundTable->StartLoop(&it);
  while (uword* record = m_boundTable->GetNextRecordNoCheck(&it)) {
    ZGEOM* bound = GeomOf(u32(record[0]));
    if (!bound) continue;
    const ZBaseGeom* node = bound->GetNode();
    // The start is a point and is moved and turned into the bound's frame; the delta is a
    // direction and is only turned.
    if (bound->TestLine(IntoChildFrame(node, start), node->GetMat().ParentToLocal(delta), out)) return true;
  }
  return false;
}

// Messages ---------------------------------------------------------------------------------------

int ZGROUP::ReceivePostedMessage(u32 message, uword data, ZGEOM* sender) {
  // Taken before any handler runs, so the loop below can ask whether the group still lives.
  u32 ref = RefOf(this);
  int result = ReceiveMessage(message, data, sender);
  // The children are collected first: handlers may change the group.
  SMALLREFTAB children;
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling())
    children.Add(EngineDataBase() ? EngineDataBase()->RefFromNode(child) : 0);
  REFTABITER it;
  children.StartLoop(&it);
  while (uword* record = children.GetNextRecordNoCheck(&it)) {
    // A handler may have deleted the group, in which case the rest of the children get no message.
    if (ref && !RefAlive(ref)) break;
    // Each child is resolved at its turn, so one deleted in the meantime is skipped. The last
    // child reached supplies the result, replacing the group's own.
    if (ZGEOM* child = GeomOf(u32(record[0]))) result = child->ReceivePostedMessage(message, data, sender);
  }
  return result;
}

// State ------------------------------------------------------------------------------------------

bool ZGROUP::GetAmbientSettings(float*, float*, float*, float*) {
  // The four outputs are left untouched; the answer false tells the caller not to use them.
  SysCom->SetSource(ZSRC)->Printf("ZGROUP::GetAmbientSettings is disabled");
  return false;
}

// The ambient flag follows the values: it is set when either differs from 0 and cleared when both
// are 0.
void ZGROUP::SetAmbient(float a, float b) {
  m_ambient[0] = a;
  m_ambient[1] = b;
  (a != 0.0f || b != 0.0f) ? ModifyGroupFlags(GROUPFLAG_AMBIENT, 0) : ModifyGroupFlags(0, GROUPFLAG_AMBIENT);
}

// Swaps the node's position and bound centre and shifts the children the other way. In an unturned
// group at x = 10 with centre 4, d is -6: the group moves to 4 and a child at 3 moves to 9, so the
// child stays at 13 in the parent's frame. Switching back restores the old values.
void ZGROUP::SetReset(bool on) {
  // A repeated call with the same state must do nothing, as a second swap would undo the first.
  if (on == ((m_groupFlags & GROUPFLAG_RESET) != 0)) return;
  on ? ModifyGroupFlags(GROUPFLAG_RESET, 0) : ModifyGroupFlags(0, GROUPFLAG_RESET);
  ZBaseGeom* node = GetNode();
  ZVec3 oldPos = node->GetPos(), oldCentre = node->GetBoundCenter();
  node->SetPosMoved(oldCentre);
  node->SetBoundCenter(oldPos);
  ZVec3 d = oldCentre - oldPos;
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling())
    child->SetPosMoved(child->GetPos() - d);
}

uword* ZGROUP::CollectLights(uword* out, uword* end) { return CollectPairs(m_lightList, out, end); }

// Writes two words for each pair and returns the place behind the last one written, which is the
// start when there is no list.
uword* ZGROUP::CollectPairs(u32 list, uword* out, uword* end) {
  GeomBuffer* store = Store();
  REFTAB* pairs = store ? store->GetWordPairList(list) : nullptr;
  if (!pairs) return out;
  REFTABITER it;
  pairs->StartLoop(&it);
  while (uword* record = pairs->GetNextRecordNoCheck(&it)) {
    // Stops when there is no room for a whole pair, so the output does not end in half of one.
    if (end - out < 2) break;
    *out++ = record[0] & ~PairKindBits;
    *out++ = record[1] & ~PairKindBits;
  }
  return out;
}

bool ZGROUP::ReadIsZero(DBLK* block) {
  s32 value = 0;
  block->GetInts(&value, 1);
  return value == 0;
}

// The entries are read strictly in order, and an absent one leaves its default. Two integers are
// read only to get past them, since nothing uses their values.
void ZGROUP::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  // Entries added in later versions are read only when the next entry has the expected type.
  auto optionalInt = [block](s32* value) {
    if (block->GetType() != DBLK_LONG) return false;
    block->GetInts(value, 1);
    return true;
  };
  s32 value = 0;
  optionalInt(&value);
  m_scale = 1.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_scale, 1);
  // The defaults go in before the two tests below, which can then take a shine flag off when its
  // entry is present and 0.
  m_groupFlags |= GROUPFLAG_DEFAULT;
  if (optionalInt(&value) && value == 0) m_groupFlags &= ~GROUPFLAG_SHINESIN;
  if (optionalInt(&value) && value == 0) m_groupFlags &= ~GROUPFLAG_SHINESOUT;
  optionalInt(&value);
  // Moves the block on, so the reader of the next group does not start among these entries.
  block->NextGroup();
}

// Load reads the values in exactly this order and with these sizes; a change here needs the same
// change there.
bool ZGROUP::Save(ZSaveGame* writer) {
  if (!ZGEOM::Save(writer)) return false;
  writer->WriteBytes(&m_boundSize, sizeof m_boundSize);
  writer->WriteBytes(&m_boundCenter, sizeof m_boundCenter);
  writer->Write(s32(m_groupFlags))->Write(m_valueA)->Write(m_valueB);
  writer->Write(m_ambient[0])->Write(m_ambient[1])->Write(m_scale);
  return true;
}

bool ZGROUP::Load(ZLoadGame* reader) {
  if (!ZGEOM::Load(reader)) return false;
  reader->ReadBytes(&m_boundSize, sizeof m_boundSize);
  reader->ReadBytes(&m_boundCenter, sizeof m_boundCenter);
  s32 flags = 0;
  reader->Read(&flags);
  // The flags are assigned directly, not through ModifyGroupFlags, so the placement change has to
  // be noted separately.
  m_groupFlags = u32(flags);
  ZBaseGeom::NotePlacementChange();
  reader->Read(&m_valueA);
  reader->Read(&m_valueB);
  reader->Read(&m_ambient[0]);
  reader->Read(&m_ambient[1]);
  reader->Read(&m_scale);
  return true;
}

// Group values are taken over only from another group; the extra data is copied in either case.
// This group's scale and m_valueA stay as they are.
void ZGROUP::CopyFrom(ZGEOM* other) {
  if (other && other->IsGroup()) {
    auto* group = static_cast<ZGROUP*>(other);
    m_ambient[0] = group->m_ambient[0];
    m_ambient[1] = group->m_ambient[1];
    m_valueB = group->m_valueB;
    // Whether a world is loaded belongs to this group, so that one bit is kept and the rest come
    // from the other.
    m_groupFlags = (group->m_groupFlags & ~GROUPFLAG_LOADEDWORLD) | (m_groupFlags & GROUPFLAG_LOADEDWORLD);
    ZBaseGeom::NotePlacementChange();
  }
  CopyExtraData(other);
}

// The table also serves as the record of what has been visited: a child whose reference is already
// in it is not entered again.
void ZGROUP::CollectRefs(REFTAB* table, u32 typeMask) {
  ZGEOM::CollectRefs(table, typeMask);
  ZEngineDataBase* database = EngineDataBase();
  for (ZBaseGeom* child = m_firstChild; child && database; child = child->GetNextSibling()) {
    if (child->GetOwner() && !table->Contains(database->RefFromNode(child)))
      child->GetOwner()->CollectRefs(table, typeMask);
  }
}

// Box collection ---------------------------------------------------------------------------------

int ZGROUP::CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& mat, const ZVec3& centre,
                              const ZVec3& halfSize, u32 classMask) {
  // The query box must be given in this group's frame, as each candidate is brought into that
  // frame before the test. The walk ends when the output is full; the result is the number
  // written.
  ZGEOM** at = out;
  ZBaseGeom* top = GetNode();
  for (ZBaseGeom* node = top ? top->NextInSubtree(top) : nullptr; node && at < end;
       node = node->NextInSubtree(top)) {
    ZGEOM* owner = node->GetOwner();
    // The collision key must equal the wanted kind, and a node with no extent has no box to test.
    if (!owner || owner->GetCollisionKey() != kind || node->GetExtent() == 0.0f) continue;
    // A class mask of 0 lets every node through; otherwise one shared flag is enough.
    if (classMask && !(node->GetFlags() & classMask)) continue;
    // The node's frame in the group's: composed up the parents below the group.
    ZMat3 axes = node->GetMat();
    // Begins in the frame of the node's direct parent; the loop below lifts centre and axes by one
    // parent at a time, and for a direct child of the group it does not run.
    ZVec3 boxCentre = node->GetMat().LocalToParent(node->GetBoundCenter()) + node->GetPos();
    for (ZBaseGeom* up = node->GetParent(); up && up != top; up = up->GetParent()) {
      Mat3Multiply(axes, up->GetMat());
      boxCentre = up->GetMat().LocalToParent(boxCentre) + up->GetPos();
    }
    if (BoxBoxOverlap(axes, boxCentre, node->GetBoundSize(), mat, centre, halfSize)) *at++ = owner;
  }
  return int(at - out);
}
