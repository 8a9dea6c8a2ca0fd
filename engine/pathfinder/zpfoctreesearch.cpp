// ZPfOctreePacked: the path search. It runs from the goal towards the start, so that the chain of
// predecessors read from the start's node is the path in walking order.
//
// Search nodes come from the pool in blocks: at a coarse level a node or leaf takes one entry per
// component the first time it is reached (the block's base in its bookkeeping word), at the cell
// level a leaf takes 64 (the base in its fine-base word). Corridor marks (CorridorMark in the
// bookkeeping word) overwrite the bases of a level once its search is done; the next level reads only
// them. The open list is a binary heap of pool nodes by cost beside the head, the node being
// expanded.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpfcellwalker.h"
#include "engine/pathfinder/zpfcursor.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfopenlist.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

// Start and goal are searched this far above the given points, the walker's centre above its feet.
constexpr float EndRaise = 30.0f;
// The exact points of a climb lie this far above its ends.
constexpr float PathwayPointRaise = 15.0f;
constexpr float CellStepCost = 1.0001f;
// Added to every coarse step so that equal estimates still order by the steps taken.
constexpr float StepTieBreak = 0.0001f;
// A node is reached again only when that is cheaper by more than this.
constexpr float Improvement = 0.1f;
constexpr u8 ThroughPathway = 0x1;
// Entries 0 (none) and 1 are never handed out.
constexpr u16 FirstPoolNode = 2;

float Manhattan(const ZPfCell& a, const ZPfCell& b) {
  return float(std::abs(int(a.x) - int(b.x)) + std::abs(int(a.y) - int(b.y)) + std::abs(int(a.z) - int(b.z)));
}

// What a coarse search works on: the tree, its level and the start's node, the estimate's target.
class CoarseSearch {
 public:
  CoarseSearch(ZPfOctreePacked& tree, int level, const ZPfCell& startOrigin)
      : m_tree(tree),
        m_level(level),
        m_leafLevel(level == tree.NumLevels() - 1),
        m_startOrigin(startOrigin),
        m_info(tree.SearchInfos(m_leafLevel)),
        m_cursor(&tree, level),
        m_step{tree.NodeSize(level), tree.NodeSize(level), tree.NodeHeight(level)},
        m_faceLength{float(m_step[0]), float(m_step[1]), float(m_step[2])},
        m_open(tree) {}

  const ZPfOctreePacked::SearchInfo& Info(u16 index) const { return m_info[index]; }
  u16& Mark(u16 index) { return m_leafLevel ? m_tree.LeafMark(index) : m_tree.NodeMark(index); }
  // Inside the corridor: the parent node carries the mark of the level above.
  bool InCorridor(u16 index) const {
    u16 parent = m_leafLevel ? m_tree.LeafWord(index, ZPfOctreePacked::LEAF_PARENT)
                             : m_tree.NodeWord(index, ZPfOctreePacked::NODE_PARENT);
    return m_level > 0 && m_tree.NodeMark(parent) == ZPfOctreePacked::CorridorMark;
  }
  float Estimate(const ZPfCell& origin) const { return Manhattan(origin, m_startOrigin); }

  // Components of the node or leaf.
  int Components(u16 index) const { return Info(index).count; }

  // The search node of the component of the node with count components, its node's block taken on
  // first reach; 0 for no component of the node, or when the pool is exhausted (then exhausted is set).
  u16 SearchNode(u16 index, int count, int component) {
    if (component < 1 || component > count) return 0;
    u16& base = Mark(index);
    if (base == 0) {
      base = m_tree.TakeSearchNodes(count);
      if (base == 0) {
        exhausted = true;
        return 0;
      }
    }
    return u16(base + component - 1);
  }

  // The goal's node opens the list.
  u16 Open(u16 index, int component, const ZPfCell& origin) {
    u16 first = SearchNode(index, Components(index), component);
    if (!first) return 0;
    ZPfSearchNode& node = m_tree.PoolNode(first);
    node.index = index;
    node.component = u8(component);
    node.cell = origin;
    node.cost = Estimate(origin);
    node.predecessor = 0;
    m_open.Start(first);
    return first;
  }

  // Expands the head; false when the pool ran out.
  bool Expand(u16 head) {
    const ZPfSearchNode current = m_tree.PoolNode(head);
    const ZPfOctreePacked::SearchInfo& own = Info(current.index);
    const float reached = current.cost - Estimate(current.cell);
    const ZPfOctreePacked::FaceLinks faces = m_tree.FaceLinksOf(own, current.component);
    for (const ZPfOctreePacked::FaceLink* link = faces.begin; link != faces.end; ++link) {
      const int* d = ZPfOctreePacked::FaceStep[link->face];
      const ZPfCell origin = {u16(current.cell.x + d[0] * m_step[0]), u16(current.cell.y + d[1] * m_step[1]),
                              u16(current.cell.z + d[2] * m_step[2])};
      // A step across a face is as long as the node along its axis.
      const float cost = StepCost(reached, m_faceLength[link->face / 2], origin);
      if (!Relax(head, link->index, origin, Components(link->index), link->component, cost)) return false;
    }
    ZPfCursor here = m_cursor;
    here.PlaceAt(current.index, current.cell);
    for (u32 l = 0; l < own.linkCount; ++l) {
      const u32 at = u32(own.firstLink) + l;
      if (at >= m_tree.LinkTotal()) break;
      const ZPfLink& link = m_tree.Link(at);
      if (link.own != current.component || !Usable(link)) continue;
      ZPfCursor there = here;
      if (!there.MoveTo(current.cell.x + link.dx * here.StepX(), current.cell.y + link.dy * here.StepY(),
                        current.cell.z + link.dz * here.StepZ()))
        continue;
      const float cost = StepCost(reached, Manhattan(current.cell, there.Cell()), there.Cell());
      if (!Relax(head, there.Index(), there.Cell(), Components(there.Index()), link.target, cost))
        return false;
    }
    return true;
  }

  // Marks the chain from the found node as the next level's corridor: the leaves themselves, or at
  // node levels the 3 x 3 x 3 nodes around each.
  void MarkCorridor(u16 found) {
    int guard = m_tree.GetPoolSize();
    for (u16 n = found; n && guard-- > 0; n = m_tree.PoolNode(n).predecessor) {
      const ZPfSearchNode& node = m_tree.PoolNode(n);
      if (m_leafLevel) {
        m_tree.LeafMark(node.index) = ZPfOctreePacked::CorridorMark;
        continue;
      }
      ZPfCursor centre = m_cursor;
      centre.PlaceAt(node.index, node.cell);
      for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            ZPfCursor around = centre;
            if (around.Move(dx, dy, dz)) m_tree.NodeMark(around.Index()) = ZPfOctreePacked::CorridorMark;
          }
        }
      }
    }
  }

  ZPfOpenList& List() { return m_open; }
  bool exhausted = false;

 private:
  // A link is usable when the data has no pathway flags or its direction's word allows it (a link
  // without pathway reads record 0's forward word).
  bool Usable(const ZPfLink& link) const {
    if (!m_tree.HasPathwayFlags()) return true;
    const int pathway = link.pathway < 0 ? -link.pathway : link.pathway;
    return ZPfOctreePacked::IsUsable(m_tree.PathwayFlag(u16(pathway), link.pathway < 0 ? 1 : 0));
  }

  // The estimated total cost of a step of the length to the node whose origin is given, the step's
  // node reached at the cost given.
  float StepCost(float reached, float length, const ZPfCell& there) const {
    return reached + length + Estimate(there) + StepTieBreak;
  }

  // A step from the head to the component of the node there (its origin cell and count of
  // components given) at the estimated total cost.
  bool Relax(u16 head, u16 there, const ZPfCell& origin, int count, int component, float cost) {
    const u16 index = SearchNode(there, count, component);
    if (!index) return !exhausted;
    ZPfSearchNode& node = m_tree.PoolNode(index);
    if (!(cost + Improvement < node.cost)) return true;
    node.cost = cost;
    node.predecessor = head;
    node.cell = origin;
    node.index = there;
    node.component = u8(component);
    m_open.Offer(head, index);
    return true;
  }

  ZPfOctreePacked& m_tree;
  int m_level;
  bool m_leafLevel;
  ZPfCell m_startOrigin;
  const ZPfOctreePacked::SearchInfo* m_info;  // the level's, by index
  ZPfCursor m_cursor;                         // attached to the level, placed nowhere
  int m_step[3];                              // a node's cells along cx, cy and cz
  float m_faceLength[3];                      // the same as costs
  ZPfOpenList m_open;
};

// The fine search's search node of a cell (its leaf's block of 64 taken on first reach); 0 when the
// pool is exhausted.
u16 FineSearchNode(ZPfOctreePacked& tree, u16 leaf, const ZPfCell& cell) {
  u16& base = tree.LeafFineBase(leaf);
  if (base == 0) {
    base = tree.TakeSearchNodes(ZPfOctreePacked::CellsOfLeaf);
    if (base == 0) return 0;
  }
  return u16(base + (cell.y & 7) * 8 + (cell.x & 7));
}

// The node a chain goes on to: through the traversal for a node reached through a pathway.
u16 NextInChain(const ZPfOctreePacked& tree, const ZPfSearchNode& node) {
  if (!(node.flags & ThroughPathway)) return node.predecessor;
  return node.predecessor < ZPfOctreePacked::TraversalCapacity ? tree.traversals[node.predecessor].predecessor
                                                               : 0;
}

// The chain from the node to the end of its predecessors.
std::vector<u16> Chain(ZPfOctreePacked& tree, u16 first) {
  std::vector<u16> chain;
  for (u16 n = first; n && chain.size() <= tree.GetPoolSize(); n = NextInChain(tree, tree.PoolNode(n)))
    chain.push_back(n);
  return chain;
}

// Each node of the chain takes as predecessor the farthest later node a straight walk reaches, found
// by doubling the distance and halving back; a node reached through a pathway is never skipped.
void Smooth(ZPfOctreePacked& tree, u16 found) {
  const std::vector<u16> chain = Chain(tree, found);
  auto flagged = [&](size_t i) { return (tree.PoolNode(chain[i]).flags & ThroughPathway) != 0; };
  auto walks = [&](size_t from, size_t to) {
    const ZPfSearchNode& node = tree.PoolNode(chain[from]);
    return tree.WalkStraight(node.cell, tree.PoolNode(chain[to]).cell, node.index);
  };
  // The farthest node a walk from i may reach: the first node reached through a pathway after i, else
  // the last. It stays the same for every i before it, so it is looked for again only once i has
  // passed it: the smoothing stays linear in the chain's length.
  size_t limit = 0;
  size_t i = 0;
  while (i + 1 < chain.size()) {
    if (flagged(i)) {
      ++i;
      continue;
    }
    if (limit <= i) {
      limit = i + 1;
      while (limit + 1 < chain.size() && !flagged(limit)) ++limit;
    }
    size_t reached = i + 1, step = 2;
    while (i + step <= limit && walks(i, i + step)) reached = i + step, step *= 2;
    size_t beyond = i + step <= limit ? i + step : limit + 1;
    while (beyond - reached > 1) {
      size_t middle = reached + (beyond - reached) / 2;
      if (walks(i, middle))
        reached = middle;
      else
        beyond = middle;
    }
    tree.PoolNode(chain[i]).predecessor = chain[reached];
    i = reached;
  }
}

ZVec3 Raised(ZVec3 point, float by) {
  point.y += by;
  return point;
}

// Whether the scene's collision stops a straight line between the points.
bool LineBlocked(const ZVec3& from, const ZVec3& to) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return false;
  ZColiLine line;
  line.start = from;
  line.delta = to - from;
  return root->CollideLine(&line, 0);
}

void LogMissingPathwayPoints() {
  SysCom->SetSource(ZSRC)->Printf("WARNING! Pathfinder: This level does not support path way corrections.");
  SysCom->SetSource(ZSRC)->Printf("  Climb animations etc. may be offset incorrectly.");
}

}  // namespace

// The coarse levels ---------------------------------------------------------------------------------

int ZPfOctreePacked::FindPathCoarse(const ZPfCell& goal, const ZPfCell& start, float maxCost, int level,
                                    int kind) {
  if (!IsLoaded() || level < 0 || level >= m_levels) return -1;
  const int goalComponent = ComponentAtLevel(goal, level);
  const int startComponent = ComponentAtLevel(start, level);
  ZPfCursor cursor(this, level);
  if (!goalComponent || !startComponent || !cursor.MoveTo(start)) return -1;
  const u16 startIndex = cursor.Index();
  CoarseSearch search(*this, level, cursor.Cell());
  if (!cursor.MoveTo(goal)) return -1;
  u16 head = search.Open(cursor.Index(), goalComponent, cursor.Cell());
  if (!head) return -1;
  while (head) {
    const ZPfSearchNode& current = PoolNode(head);
    if (maxCost != 0.0f && maxCost < current.cost) return -1;
    if (current.index == startIndex && current.component == startComponent) {
      search.MarkCorridor(head);
      return 1;
    }
    if ((kind != 2 || search.InCorridor(current.index)) && !search.Expand(head)) return -1;
    head = search.List().Pop(head);
  }
  return 0;
}

// The cells ---------------------------------------------------------------------------------------

namespace {

// One fine step on the head of the list: -1 no path, 1 the start cell is reached, 0 go on.
int FineStep(ZPfOctreePacked& tree, CFindPathTwoContext_packed& ctx) {
  const u16 head = ctx.current;
  if (!head) return -1;
  const ZPfSearchNode current = tree.PoolNode(head);
  if (ctx.maxCost != 0.0f && ctx.maxCost < current.cost) return -1;
  if (current.cell == ctx.start) {
    ctx.result = head;
    return 1;
  }
  ZPfOpenList open(tree);
  // through: the traversal taken to the cell (its predecessor filled in here), or null.
  auto relax = [&](u16 leaf, const ZPfCell& cell, float cost, const ZPfTraversal* through) {
    const u16 index = FineSearchNode(tree, leaf, cell);
    if (!index) return false;
    ZPfSearchNode& node = tree.PoolNode(index);
    if (!(cost + Improvement < node.cost)) return true;
    if (through) {
      // The table holds traversals 1 .. capacity - 1; a search needing more has no path.
      if (tree.traversalCount >= ZPfOctreePacked::TraversalCapacity) return false;
      tree.traversals[tree.traversalCount] = *through;
      tree.traversals[tree.traversalCount].predecessor = head;
      node.predecessor = u16(tree.traversalCount++);
      node.flags |= ThroughPathway;
    } else {
      node.predecessor = head;
      node.flags &= u8(~ThroughPathway);
    }
    node.cost = cost;
    node.cell = cell;
    node.index = leaf;
    open.Offer(head, index);
    return true;
  };
  if (tree.LeafMark(current.index) == ZPfOctreePacked::CorridorMark) {
    static const int Steps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};  // +cy, -cy, +cx, -cx
    const ZPfCellWalker here(tree, current.cell, current.index);
    for (const auto& step : Steps) {
      const int x = current.cell.x + step[0], y = current.cell.y + step[1], z = current.cell.z;
      ZPfCellWalker there = here;
      if (!there.StepTo(x, y, z) && !there.StepTo(x, y, z + 1) && !there.StepTo(x, y, z - 1)) continue;
      if (!relax(there.Leaf(), there.Cell(), current.cost + CellStepCost, nullptr)) return -1;
    }
    const ZPfOctreePacked::SearchInfo& info = tree.SearchInfos(true)[current.index];
    for (u32 l = 0; l < info.linkCount; ++l) {
      const u32 at = u32(info.firstLink) + l;
      if (at >= tree.LinkTotal()) break;
      const ZPfLink& link = tree.Link(at);
      const int pathway = link.pathway < 0 ? -link.pathway : link.pathway;
      if (pathway == 0 || pathway >= tree.PathwayCount()) continue;
      const int from = link.pathway > 0 ? 0 : 1;
      const ZPfPathway& way = tree.Pathway(u16(pathway));
      if (!(way.end[from] == current.cell)) continue;
      const u16 flag = tree.PathwayFlag(u16(pathway), from);
      if (tree.HasPathwayFlags() && !ZPfOctreePacked::IsUsable(flag)) continue;
      ZPfCursor& cursor = ctx.cursor;
      cursor.PlaceAt(current.index, current.cell);
      if (!cursor.MoveTo(way.end[1 - from])) continue;
      // Arrival: the end this search reaches, where the walker begins the climb.
      const ZPfTraversal through = {0, flag, tree.PathwayPoint(u16(pathway), 1 - from),
                                    tree.PathwayPoint(u16(pathway), from), pathway};
      if (!relax(cursor.Index(), cursor.Cell(), current.cost + CellStepCost, &through)) return -1;
    }
  }
  ctx.current = open.Pop(head);
  return 0;
}

}  // namespace

void ZPfOctreePacked::FindPathFine(CFindPathTwoContext_packed& ctx, const ZPfCell& goal, const ZPfCell& start,
                                   float maxCost) {
  ctx.Enter();
  if (ctx.Runs(0)) {
    ctx.goal = goal;
    ctx.start = start;
    ctx.maxCost = maxCost;
    ctx.current = ctx.result = ctx.highestNode = 0;
    traversalCount = 1;
    ctx.cursor.Attach(this, m_levels);
    if (!ctx.cursor.MoveTo(goal)) return ctx.Finish();
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(1)) {
    ctx.cursor.MoveTo(ctx.goal);
    ctx.current = FineSearchNode(*this, ctx.cursor.Index(), ctx.goal);
    if (!ctx.current) return ctx.Finish();
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(2)) {
    ZPfSearchNode& node = PoolNode(ctx.current);
    node.index = ctx.cursor.Index();
    node.cell = ctx.goal;
    node.cost = Manhattan(ctx.goal, ctx.start);
    node.predecessor = 0;
    node.flags = 0;
    ZPfOpenList(*this).Start(ctx.current);
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(3)) {
    for (;;) {
      const int state = FineStep(*this, ctx);
      if (state < 0) return ctx.Finish();
      if (state > 0) break;
      if (ctx.Expired()) return;
    }
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(4)) {
    ctx.highestNode = u16(poolCounter - 1);
    if (ctx.highestNode > VisitedNodesLogged)
      SysCom->SetSource(ZSRC)->Printf("Pathfinder3: Nodes visited=%i (Must be below 20000)",
                                      int(ctx.highestNode));
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(5)) {
    Smooth(*this, ctx.result);
    if (ctx.Yield()) return;
  }
  ctx.Finish();
}

// The whole search ----------------------------------------------------------------------------------

namespace {

// The path of the chain from the start cell's node (step 7 of the search); null when the line to the
// exact goal is blocked.
ZPfPath* AssemblePath(ZPfOctreePacked& tree, const CFindPath3Context_packed& ctx) {
  const std::vector<u16> chain = Chain(tree, ctx.result);
  int pathwayNodes = 0;
  for (u16 n : chain) pathwayNodes += (tree.PoolNode(n).flags & ThroughPathway) ? 1 : 0;
  const bool startPoint = !ctx.startInCell && !ctx.noStartPoint;
  const bool goalPoint = !ctx.goalInCell && !ctx.noGoalPoint;
  const int capacity = int(chain.size()) + (tree.HasPathwayPoints() ? pathwayNodes : 0) +
                       (startPoint ? 1 : 0) + (goalPoint ? 1 : 0);
  ZPfPath* path = ZPfPath::Create(capacity);
  if (!path) return nullptr;
  int count = 0;
  auto add = [&](const ZVec3& position, const ZPfTraversal* tag) {
    path->vertices[count].position = position;
    path->pathwayTags[count] = tag;
    ++count;
  };
  if (startPoint) add(ctx.start, nullptr);
  for (size_t i = 0; i < chain.size(); ++i) {
    const ZPfSearchNode& node = tree.PoolNode(chain[i]);
    const ZPfSearchNode* before = i > 0 ? &tree.PoolNode(chain[i - 1]) : nullptr;
    if (before && (before->flags & ThroughPathway)) {
      // The climb's exact ends stand for the node the climb leads to. The next search overwrites the
      // table: the path tags its own copy.
      const ZPfTraversal& traversal = tree.traversals[before->predecessor];
      if (tree.HasPathwayPoints()) {
        const ZPfTraversal* kept = path->KeepClimb(count, traversal);
        add(Raised(traversal.arrival, PathwayPointRaise), kept);
        add(Raised(traversal.departure, PathwayPointRaise), kept);
      } else {
        LogMissingPathwayPoints();
      }
      continue;
    }
    ZVec3 position = Raised(tree.CellCentre(node.cell), EndRaise);
    if (i == 0 && ctx.startInCell && !ctx.noStartPoint) position.x = ctx.start.x, position.z = ctx.start.z;
    if (i + 1 == chain.size() && ctx.goalInCell && !ctx.noGoalPoint)
      position.x = ctx.goal.x, position.z = ctx.goal.z;
    add(position, nullptr);
  }
  if (goalPoint) {
    if (count > 0 && LineBlocked(path->vertices[count - 1].position, ctx.goal)) {
      ZPfPath::Release(path);
      return nullptr;
    }
    add(ctx.goal, nullptr);
  }
  for (int v = 1; v < count; ++v) {
    path->vertices[v].length =
        path->vertices[v - 1].length + (path->vertices[v].position - path->vertices[v - 1].position).Length();
  }
  path->count = count;
  path->totalLength = count > 0 ? path->vertices[count - 1].length : 0.0f;
  return path;
}

}  // namespace

void ZPfOctreePacked::FindPath(CFindPath3Context_packed& ctx, const ZVec3& start, const ZVec3& goal,
                               float maxCost, bool noStartPoint, bool noGoalPoint) {
  ctx.Enter();
  if (ctx.Runs(0)) {
    ctx.start = Raised(start, EndRaise);
    ctx.goal = Raised(goal, EndRaise);
    ctx.maxCost = maxCost;
    ctx.noStartPoint = noStartPoint;
    ctx.noGoalPoint = noGoalPoint;
    ctx.result = 0;
    ctx.path = nullptr;
    ClearMarks();
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(1)) {
    // Entries are reset as they are handed out.
    poolCounter = FirstPoolNode;
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(2)) {
    if (!IsLoaded() || !LocateEndpoint(ctx.goal, &ctx.goalCell, &ctx.goalInCell) ||
        !LocateEndpoint(ctx.start, &ctx.startCell, &ctx.startInCell))
      return ctx.Finish();
    if (ctx.Yield()) return;
  }
  const int firstLevel = m_levels - m_coarseLevels;
  if (ctx.Runs(3)) {
    if (FindPathCoarse(ctx.goalCell, ctx.startCell, ctx.maxCost, firstLevel, 1) != 1) return ctx.Finish();
    ctx.coarseStep = 1;
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(4)) {
    while (ctx.coarseStep < m_coarseLevels) {
      if (FindPathCoarse(ctx.goalCell, ctx.startCell, ctx.maxCost, firstLevel + ctx.coarseStep, 2) != 1)
        return ctx.Finish();
      ++ctx.coarseStep;
      if (ctx.coarseStep < m_coarseLevels && ctx.Expired()) return;
    }
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(5)) {
    FindPathFine(ctx.fine, ctx.goalCell, ctx.startCell, ctx.maxCost);
    if (!ctx.fine.Finished()) return;
    ctx.result = ctx.fine.result;
    if (!ctx.result) return ctx.Finish();
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(6)) ctx.path = AssemblePath(*this, ctx);
  ctx.Finish();
}
