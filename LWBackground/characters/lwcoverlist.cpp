// The level's cover list.
#include "LWBackground/lwcoverlist.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zshape.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZGEOM_LWCoverList, "LWCoverList", "ZGEOM", 0, 0x37);

namespace {

// The console variable "Show_Covers": above 0 the spots are drawn (2: flatter boxes), 0 removes the
// drawing once and becomes -1.
float g_showCovers = 0.0f;

// Reported as the size of one spot in the generation's summary line.
constexpr int ReportedSpotBytes = 72;
// The marker box's corners stand this far above its bottom; the ground probe reaches this far below.
constexpr float CornerRaise = 30.0f;
constexpr float ProbeExtra = 50.0f;
// The ground probe starts this far outside the cover; the standing point lies this far in front.
constexpr float ProbeOutside = 75.0f;
constexpr float StandingDistance = 25.0f;
constexpr float StandingNudge = 15.0f;
// A box whose up axis has less than this vertical part is too tilted to give cover.
constexpr float MinUpright = 0.717f;
// A spot may lie 120 above or below the search origin plus a fifth of its distance from it: at
// distance 500 the limit is 120 + 100 = 220.
constexpr float VerticalAllowance = 120.0f;
constexpr float VerticalSlope = 0.2f;
// How near the pathfinder must find walkable ground for a requester to accept a spot.
constexpr float WalkableReachSq = 100.0f;

constexpr u32 ColourFree = 0x00FF00;
constexpr u32 ColourHeld = 0xFF0000;
constexpr u32 ColourParentInactive = 0x0000FF;
constexpr u32 ColourHolderLine = 0xFFFF00;
constexpr u32 ColourDataLine = 0xFF0000;
constexpr u32 ColourRejected = 0xFFFF00;
constexpr u32 ColourDuplicate = 0xFF00FF;
constexpr u32 ColourDuplicateLine = 0xFF0000;

struct MarkerPattern {
  const char* pattern;
  enum { Box, Arrow, Spline } shape;
  CoverSpot::Kind kind;
};
// The first pattern a marker's name matches decides what it gives.
constexpr MarkerPattern MarkerPatterns[] = {
    {"*coverboxl*", MarkerPattern::Box, CoverSpot::Low},
    {"*coverboxm*", MarkerPattern::Box, CoverSpot::Medium},
    {"*coverboxh*", MarkerPattern::Box, CoverSpot::High},
    {"*coverarrowl*", MarkerPattern::Arrow, CoverSpot::Low},
    {"*coverarrowm*", MarkerPattern::Arrow, CoverSpot::Medium},
    {"*coverarrowh*", MarkerPattern::Arrow, CoverSpot::High},
    {"*coverspline*", MarkerPattern::Spline, CoverSpot::High},
};

// WildcardCompare answers 0 for a match, hence the comparison with 0.
bool Matches(const char* name, const char* pattern) { return WildcardCompare(name, pattern) == 0; }

// Coarser than the pattern table: a name that holds "coverbox" but no l, m or h after it passes
// here and is then reported as invalid by MakeSpots, which leaves that marker in the scene.
bool IsMarkerName(const char* name) {
  return Matches(name, "*coverbox*") || Matches(name, "*coverarrow*") || Matches(name, "*coverspline*");
}

// Null while there is no engine database, so callers test the result before they walk the scene or
// draw.
ZROOM* SceneRoot() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

// A requester's pathfinder accepts a position on walkable ground or within reach of it.
bool PathfinderAccepts(ZPathfinder3* pathfinder, const ZVec3& position) {
  // The cheap test comes first. Otherwise the nearest walkable point must lie within 10 units,
  // since the limit of 100 is a squared distance.
  if (pathfinder->IsWalkable(position)) return true;
  ZVec3 nearest = position;
  return pathfinder->FindNearestWalkable(&nearest, 10.0f, 10.0f, 1.0f) &&
         Vec3DistanceSq(nearest, position) <= WalkableReachSq;
}

// The enemies keep further away from the player than everyone else.
bool IsEnemyRequester(ZGEOM* requester) {
  // A requester that is no ZLWActor, or an actor without a team, counts as not being an enemy and
  // gets the ordinary player distance in FindCover.
  auto* actor = dynamic_cast<ZLWActor*>(requester);
  return actor && CoverRequesterTeam(actor) == LWCoverList::EnemyTeam;
}

}  // namespace

// Answers -1 both for a null actor and for an actor without a team member.
s32 CoverRequesterTeam(ZLWActor* actor) {
  const TeamMember* member = actor ? actor->GetTeamMember() : nullptr;
  return member ? member->GetTeamId() : -1;
}

namespace {

// The vector toward the target with its vertical part limited to 0.15 of its length.
ZVec3 FlattenedToward(const ZVec3& from, const ZVec3& to) {
  // The limit uses the length before clamping. For an offset of (3, 4, 0) the length is 5, so y is
  // cut from 4 to 0.75. The result isn't unit length; callers normalize it.
  ZVec3 e = to - from;
  const float limit = 0.15f * e.Length();
  e.y = std::clamp(e.y, -limit, limit);
  return e;
}

ZMat3 FrameAlong(const ZVec3& direction) {
  ZMat3 frame;
  Mat3FromDirection(frame, &direction, nullptr);
  return frame;
}

}  // namespace

// Set-up --------------------------------------------------------------------------------------------

LWCoverList::LWCoverList() {
  // The ids are looked up once here; OnMessage compares against takeCover and WatchSpot sends
  // coverNoGood.
  m_msg.renewCover = EngineMessageId("RenewCover");
  m_msg.coverHere = EngineMessageId("CoverHere");
  m_msg.coverNoGood = EngineMessageId("CoverNoGood");
  m_msg.takeCover = EngineMessageId("Msg_TakeCover");
  // The command holds the address of the file-level g_showCovers, so the setting is shared by all
  // lists and outlives each of them. The list owns the command object.
  m_showCoversCommand = new CConsoleCommandFloat("Show_Covers", "When set cover spots are shown.",
                                                 &g_showCovers, ZSettingRange{0.0, 2.0});
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_showCoversCommand);
}

LWCoverList::~LWCoverList() {
  // Unregister before deleting, or the console would keep a pointer to a freed command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_showCoversCommand);
  delete m_showCoversCommand;
  ZLWGameData* data = ZLWGameData::Get();
  // Clear the published pointer only if it still names this list; another list may have registered
  // itself since.
  if (data && data->coverList == this) {
    data->coverList = nullptr;
    data->coverListRef = 0;
  }
}

void LWCoverList::RegisterInGameData() {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  data->coverList = this;
  data->coverListRef = ZGEOM::RefOf(GetAttachedGeom());
}

// Null for an index outside the list, which ReserveSpot and RenewByMessage rely on to reject bad
// indices. The pointer goes into m_spots, so it must not be kept across OnInit or LoadState.
CoverSpot* LWCoverList::GetSpot(int index) {
  return index >= 0 && index < GetSpotCount() ? &m_spots[size_t(index)] : nullptr;
}

// Generation ------------------------------------------------------------------------------------

void LWCoverList::OnInit() {
  RegisterInGameData();  // the script interface finds the list from now on
  m_spots.clear();
  // AddSpot never goes past MaxSpots, so with this reservation the sorted inserts shift elements
  // but never reallocate.
  m_spots.reserve(MaxSpots);
  m_overflow = 0;
  m_watchCursor = 0;
  // Markers are kept by reference: deleting one may take markers below it along.
  for (u32 ref : CollectMarkers()) {
    if (ZGEOM* marker = ZGEOM::GeomOf(ref)) MakeSpots(marker);
  }
  std::vector<CoverSpot>(m_spots).swap(m_spots);  // exactly their number
  SysCom->SetSource(ZSRC)->Printf("Cover-spots: %d. Total mem for spots: %d, each spot %d\n", GetSpotCount(),
                                  GetSpotCount() * ReportedSpotBytes, ReportedSpotBytes);
}

// Gathers the references of all marker geoms before any is processed, because MakeSpots deletes
// nodes and would otherwise change the tree during the walk. The walk uses its own stack instead
// of recursion, so a deep scene can't exhaust the call stack.
std::vector<u32> LWCoverList::CollectMarkers() {
  std::vector<u32> markers;
  ZROOM* root = SceneRoot();
  if (!root) return markers;
  // Depth first over the whole scene below the root.
  std::vector<ZBaseGeom*> pending;
  for (ZBaseGeom* child = root->GetNode()->GetFirstChild(); child; child = child->GetNextSibling())
    pending.push_back(child);
  // The stack is popped from the back, so siblings go on in reverse to come off in scene order.
  // With children A and B, and A1 below A, the visit order is A, A1, B. The order matters because
  // the earlier of two duplicate spots is the one kept.
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    ZBaseGeom* node = pending.back();
    pending.pop_back();
    std::vector<ZBaseGeom*> children;
    for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling())
      children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
    ZGEOM* geom = node->GetOwner();
    // The children were pushed before this test, so markers below an unnamed or ordinary geom are
    // still found.
    if (!geom || !IsMarkerName(geom->GetShownName())) continue;
    // The walk goes on after the limit, so the warning is printed once for each marker left out.
    if (markers.size() >= size_t(MaxSpots)) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: Too many coverboxes. This is serious.\n");
      continue;
    }
    markers.push_back(ZGEOM::RefOf(geom));
  }
  return markers;
}

// Turns one marker into spots and removes it from the scene. The table is searched in order and
// the first match ends the search.
void LWCoverList::MakeSpots(ZGEOM* marker) {
  const char* name = marker->GetShownName();
  for (const MarkerPattern& entry : MarkerPatterns) {
    if (!Matches(name, entry.pattern)) continue;
    // AddBoxSpots deletes the box on each of its own paths, so this branch must return before the
    // Delete below.
    if (entry.shape == MarkerPattern::Box) return AddBoxSpots(marker, entry.kind);
    if (entry.shape == MarkerPattern::Arrow) AddArrowSpot(marker, entry.kind);
    if (entry.shape == MarkerPattern::Spline) AddSplineSpots(marker);
    // Arrow and spline markers are deleted here even when they gave no spot.
    marker->GetNode()->Delete();
    return;
  }
  SysCom->SetSource(ZSRC)->Printf("Invalid covername: '%s'\n", name);
}

void LWCoverList::AddBoxSpots(ZGEOM* box, CoverSpot::Kind kind) {
  ZBaseGeom* node = box->GetNode();
  ZMat3 mat;
  ZVec3 pos;
  node->GetWorldMatPos(&mat, &pos);
  // Dividing by the axis length takes scaling out of the tilt test. The limit of 0.717 is a tilt
  // of about 44 degrees: 40 degrees gives 0.766 and passes, 50 gives 0.643 and is discarded. The
  // negated comparison also catches a zero-length axis before the division.
  const float upLength = mat.r[1].Length();
  if (!(upLength > 0.0f) || mat.r[1].y / upLength < MinUpright) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Cover %s is too tilted. Discarding.\n", box->GetShownName());
    node->Delete();
    return;
  }
  const ZVec3 half = node->GetBoundSize();
  // Local height of the corners. With a half height of 40 this is -10, which is 30 above the
  // bottom at -40.
  const float y = CornerRaise - half.y;
  const ZVec3 corners[4] = {
      node->LocalToWorldPoint({-half.x, y, -half.z}), node->LocalToWorldPoint({half.x, y, -half.z}),
      node->LocalToWorldPoint({half.x, y, half.z}), node->LocalToWorldPoint({-half.x, y, half.z})};
  // The parent's reference is taken while the box still exists. Only a box named with the suffix
  // is tied to its parent; the others store 0, which ParentIsActive treats as no dependency.
  ZGEOM* parent = box->GetParent();
  const u32 parentRef =
      Matches(box->GetShownName(), "*_depend_on_parent") && parent ? ZGEOM::RefOf(parent) : 0;
  // The corners run around the box, so i = 3 closes the ring from corner 3 to corner 0. This
  // winding makes the inward side computed by AddEdgeSpots point into the box.
  for (int i = 0; i < 4; ++i)
    AddEdgeSpots(corners[i], corners[(i + 1) % 4], half.y + ProbeExtra, kind, parentRef);
  node->Delete();
}

void LWCoverList::AddEdgeSpots(const ZVec3& from, const ZVec3& to, float probeLength, CoverSpot::Kind kind,
                               u32 parentRef) {
  const ZVec3 edge = to - from;
  const float length = edge.Length();
  // A box with no extent along this side has no edge to place spots on, and the division below
  // needs a length above 0.
  if (!(length > 0.0f)) return;
  const ZVec3 along = edge * (1.0f / length);
  // Horizontal perpendicular of the edge. For the first edge of an unrotated box, along is (1, 0,
  // 0) and this gives (0, 0, 1), pointing from the -z side into the box.
  ZVec3 intoCover = {-along.z, 0.0f, along.x};
  if (!(intoCover.Length() > 0.0f)) return;  // an upright edge has no inside
  intoCover.Normalize();
  // The callback answers whether a spot was really added at that distance: false when the ground
  // probe finds nothing or AddSpot refuses.
  ForEachEdgePoint(length, kind == CoverSpot::High, [&](float distance) {
    const ZVec3 point = from + along * distance;
    // Only a point with ground outside the cover, where the character stands, is used.
    if (CoverLineIsFree(point - intoCover * ProbeOutside, {0.0f, -probeLength, 0.0f}, 1)) return false;
    return AddSpot(point, along, intoCover, true, kind, parentRef);
  });
}

void LWCoverList::AddArrowSpot(ZGEOM* arrow, CoverSpot::Kind kind) {
  ZMat3 mat;
  ZVec3 pos;
  arrow->GetNode()->GetWorldMatPos(&mat, &pos);
  ZVec3 direction = mat.r[0];
  // A zero x axis has no direction to normalize, so the arrow gives no spot; MakeSpots still
  // deletes it.
  if (!(direction.Length() > 0.0f)) return;
  direction.Normalize();
  // The side vector is the horizontal perpendicular the edges use: direction = (-side.z, 0, side.x).
  ZVec3 side = {direction.z, 0.0f, -direction.x};
  side.NormalizeUnlessZero();
  AddSpot(pos, side, direction, false, kind, 0);
}

void LWCoverList::AddSplineSpots(ZGEOM* spline) {
  auto* shape = dynamic_cast<ZSHAPE*>(spline);
  if (!shape) return;
  const BasicShape* curve = shape->GetShape();
  const float length = curve->GetLength();
  if (!(length > 0.0f)) return;
  ZBaseGeom* node = spline->GetNode();
  // Samples start at distance 0, and the curve takes them as a fraction of its length. A length of
  // 2.5 times Spacing gives k = 0, 1, 2 at fractions 0, 0.4 and 0.8; the end itself is sampled
  // only when the length is a multiple of Spacing.
  for (int k = 0; Spacing * float(k) <= length; ++k) {
    ZVec3 point, tangent;
    curve->EvalPointTangent(point, tangent, Spacing * float(k) / length);
    point = node->LocalToWorldPoint(point);
    tangent = node->LocalToWorldDir(tangent);
    // A point without a tangent is skipped, but the samples after it are still tried.
    if (!(tangent.Length() > 0.0f)) continue;
    tangent.Normalize();
    AddSpot(point, tangent, {-tangent.z, tangent.y, tangent.x}, false, CoverSpot::High, 0);
  }
}

// The single way a generated spot enters m_spots. It answers false, and leaves the list unchanged,
// without a pathfinder, on failed checks, when the list is full, for a duplicate, or when the
// spot's Init refuses.
bool LWCoverList::AddSpot(const ZVec3& position, const ZVec3& side, const ZVec3& direction, bool check,
                          CoverSpot::Kind kind, u32 parentRef) {
  ZPathfinder3* pathfinder = ZPathfinder3::Published();
  if (!pathfinder) {
    SysCom->SetSource(ZSRC)->Printf("Warning: Cover-system cannot work without pathfinder\n");
    return false;
  }
  // Only box edges ask for this check; arrow and spline spots are taken as placed.
  if (check && !StandingPointIsWalkable(pathfinder, position, direction, kind)) return false;
  if (GetSpotCount() >= MaxSpots) {
    ++m_overflow;
    SysCom->SetSource(ZSRC)->Printf("Warning: Increase LW_MAX_COVERSPOTS to %d\n", m_overflow + MaxSpots);
    return false;
  }
  // The first spot at a place wins, so a corner shared by two box edges isn't stored twice.
  const int duplicate = FindDuplicate(position);
  if (duplicate >= 0) {
    ZROOM* root = SceneRoot();
    if (root && ShowInvalidCoversOption() > 0) {
      const ZVec3 other = m_spots[size_t(duplicate)].position;
      root->AddDebugBox(Identity(), position, {3.0f, 3.0f, 3.0f}, ColourDuplicate, 0);
      root->AddDebugBox(Identity(), other, {3.0f, 3.0f, 3.0f}, ColourDuplicate, 0);
      root->AddDebugLine(position, other, ColourDuplicateLine);
    }
    return false;
  }
  CoverSpot spot;
  if (!spot.Init(position, side, direction, kind, parentRef)) return false;
  // Inserting at the lower bound keeps m_spots sorted by position.x. LowerBound, FindDuplicate,
  // FindCover and HasOpposingHeldSpot all depend on that order. It also shifts the indices of
  // later spots, so indices are stable only after generation.
  m_spots.insert(m_spots.begin() + LowerBound(position.x), spot);
  return true;
}

// Tests where the character would stand, not the spot itself: direction points into the cover, so
// subtracting it steps 25 units back out.
bool LWCoverList::StandingPointIsWalkable(ZPathfinder3* pathfinder, const ZVec3& position,
                                          const ZVec3& direction, CoverSpot::Kind kind) {
  ZVec3 standing = position - direction * StandingDistance;
  if (pathfinder->IsWalkable(standing)) return true;
  ZVec3 nearest = standing;
  bool walkable = pathfinder->FindNearestWalkable(&nearest, 10.0f, 10.0f, 1.0f);
  if (walkable) {
    ZVec3 offset = standing - nearest;
    offset.y = 0.0f;
    offset.SetLength(StandingNudge);
    standing = nearest + offset;
    walkable = pathfinder->IsWalkable(standing);
  }
  ZROOM* root = SceneRoot();
  // The drawing is only a designer's aid and doesn't affect the answer.
  if (!walkable && root && ShowInvalidCoversOption() > 0) {
    const float height = kind == CoverSpot::High ? 20.0f : kind == CoverSpot::Medium ? 10.0f : 5.0f;
    root->AddDebugBox(Identity(), standing, {5.0f, height * 0.5f, 5.0f}, ColourRejected, 0);
    root->AddDebugLine(position, standing, ColourRejected);
  }
  return walkable;
}

// Index of the first spot whose x is not below the given one, or GetSpotCount() when there is
// none, so loops that start here simply don't run past the end.
int LWCoverList::LowerBound(float x) const {
  auto at = std::lower_bound(m_spots.begin(), m_spots.end(), x,
                             [](const CoverSpot& spot, float value) { return spot.position.x < value; });
  return int(at - m_spots.begin());
}

int LWCoverList::FindDuplicate(const ZVec3& position) const {
  const float reach = std::sqrt(DuplicateDistanceSq);
  // Only spots within reach along x can be within reach at all, so the scan covers that slice and
  // the squared distance decides. For a reach of 10 around x = 100 it looks at x from 90 to 110.
  for (int i = LowerBound(position.x - reach); i < GetSpotCount(); ++i) {
    const CoverSpot& spot = m_spots[size_t(i)];
    if (spot.position.x > position.x + reach) break;
    if (Vec3DistanceSq(spot.position, position) < DuplicateDistanceSq) return i;
  }
  return -1;
}

// Queries -------------------------------------------------------------------------------------------

int LWCoverList::FindCoverNear(ZGEOM* requester, const ZVec3& centre, float radius) {
  // No threat is set, so the facing and threat distance tests are skipped. The searched area is a
  // square of side 2 * radius along the world axes, not a circle, and the spot nearest the centre
  // wins.
  Search search;
  search.requester = requester;
  search.frame = Identity();
  search.origin = search.preferred = centre;
  search.alongMin = -radius;
  search.alongMax = radius;
  search.lateral = radius;
  return FindCover(search);
}

// Searches around the leader in a frame pointing at the threat, and prefers the spot closest to
// the leader. Answers -1 when threat or leader is missing.
int LWCoverList::FindCoverNearLeader(ZGEOM* requester, ZGEOM* threat, ZGEOM* leader) {
  if (!threat || !leader) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: FindCoverNearLeader called with null Threat or Leader\n");
    return -1;
  }
  const ZVec3 leaderPos = WorldPositionOf(leader);
  const float distance = (WorldPositionOf(threat) - leaderPos).Length();
  ZVec3 toward = FlattenedToward(leaderPos, WorldPositionOf(threat));
  m_lastDirectionLength = toward.NormalizeUnlessZero();
  Search search;
  search.requester = requester;
  search.threat = threat;
  search.frame = FrameAlong(toward);
  search.origin = search.preferred = leaderPos;
  search.alongMin = -500.0f;
  // The area stops 100 short of the threat and never reaches past 2000: a threat at 1500 gives
  // 1400, and at 2100 both branches give 2000.
  search.alongMax = distance > 2100.0f ? 2000.0f : distance - 100.0f;
  search.lateral = distance >= 1000.0f ? 1500.0f : 1000.0f;
  search.strict = true;
  return FindCover(search);
}

// As above, but centred on the requester and with limits chosen by the caller. The preferred
// distance is measured from the requester toward the threat and may be negative for a place behind
// it.
int LWCoverList::FindCoverThreat(ZGEOM* requester, ZGEOM* threat, float alongMin, float alongMax,
                                 float lateral, float preferred, bool strict) {
  if (!threat || !requester) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: FindCoverThreat was called with no rThreat or no rRequester.\n");
    return -1;
  }
  const ZVec3 origin = WorldPositionOf(requester);
  ZVec3 toward = FlattenedToward(origin, WorldPositionOf(threat));
  m_lastDirectionLength = toward.NormalizeUnlessZero();
  Search search;
  search.requester = requester;
  search.threat = threat;
  search.frame = FrameAlong(toward);
  search.origin = origin;
  search.alongMin = alongMin;
  search.alongMax = alongMax;
  search.lateral = lateral;
  // toward is unit length by now, so preferred is a distance in world units.
  search.preferred = origin + toward * preferred;
  search.strict = strict;
  return FindCover(search);
}

// Common end of the three searches. It doesn't just look: the spot it answers is already reserved
// for the requester for HoldSeconds, so a caller must not use it as a plain query. Answers -1,
// with nothing reserved, when no spot qualifies.
int LWCoverList::FindCover(const Search& search) {
  if (!search.requester) return -1;
  const float playerDistanceSq =
      IsEnemyRequester(search.requester) ? EnemyPlayerDistanceSq : PlayerDistanceSq;
  const float a = search.alongMin, b = search.alongMax, c = search.lateral;
  float xMin = 0.0f, xMax = 0.0f;
  const ZVec3 corners[4] = {{-c, 0.0f, a}, {-c, 0.0f, b}, {c, 0.0f, b}, {c, 0.0f, a}};
  for (int i = 0; i < 4; ++i) {
    const float x = (search.origin + search.frame.LocalToParent(corners[i])).x;
    xMin = i == 0 ? x : std::min(xMin, x);
    xMax = i == 0 ? x : std::max(xMax, x);
  }
  auto* actor = dynamic_cast<ZActor*>(search.requester);
  // A requester that is no ZActor has no pathfinder, and IsCandidate then leaves out the walkable
  // test.
  ZPathfinder3* pathfinder = actor ? actor->GetPathfinder() : nullptr;
  ZGEOM* player = VanguardGround();
  int best = -1;
  float bestDistanceSq = 0.0f;
  // m_spots is sorted by x, so the scan can stop at the first spot at or past xMax.
  for (int i = LowerBound(xMin); i < GetSpotCount() && m_spots[size_t(i)].position.x < xMax; ++i) {
    const CoverSpot& spot = m_spots[size_t(i)];
    if (!IsCandidate(search, spot, playerDistanceSq, player, pathfinder)) continue;
    const float distanceSq = Vec3DistanceSq(spot.position, search.preferred);
    if (best >= 0 && distanceSq >= bestDistanceSq) continue;  // the first found wins a tie
    best = i;
    bestDistanceSq = distanceSq;
  }
  if (best < 0) return -1;
  CoverSpot& found = m_spots[size_t(best)];
  m_lastAlong = Vec3Dot(found.position - search.origin, search.frame.r[0]);
  found.Reserve(ZGEOM::RefOf(search.requester), HoldSeconds, search.threat ? ZGEOM::RefOf(search.threat) : 0,
                search.strict);
  return best;
}

// All the conditions a spot must meet, with no side effects. The costlier tests, the pathfinder
// and the scan for opposing spots, come last so that most rejections avoid them.
bool LWCoverList::IsCandidate(const Search& search, const CoverSpot& spot, float playerDistanceSq,
                              ZGEOM* player, ZPathfinder3* pathfinder) const {
  if (!ParentIsActive(spot)) return false;
  const ZVec3 e = spot.position - search.origin;
  const float along = Vec3Dot(e, search.frame.r[0]);
  const float vertical = Vec3Dot(e, search.frame.r[1]);
  const float lateral = Vec3Dot(e, search.frame.r[2]);
  if (along < search.alongMin || along > search.alongMax || std::fabs(lateral) > search.lateral) return false;
  // A held spot is refused even when the requester is the one holding it.
  if (spot.IsHeld()) return false;
  if (search.threat && !spot.Faces(WorldPositionOf(search.threat), search.strict)) return false;
  if (std::fabs(vertical) - VerticalAllowance > VerticalSlope * e.Length()) return false;
  if (player && Vec3DistanceSq(spot.position, WorldPositionOf(player)) < playerDistanceSq) return false;
  // Without a threat there is nothing to keep away from.
  if (search.threat && Vec3DistanceSq(spot.position, WorldPositionOf(search.threat)) < ThreatDistanceSq)
    return false;
  if (pathfinder && !PathfinderAccepts(pathfinder, spot.position)) return false;
  return !HasOpposingHeldSpot(spot);
}

// True when a held spot lies ahead of this one, across the cover, and doesn't face the same way.
// It keeps two characters from taking opposite sides of one piece of cover.
bool LWCoverList::HasOpposingHeldSpot(const CoverSpot& spot) const {
  for (int i = LowerBound(spot.position.x - OpposingReach); i < GetSpotCount(); ++i) {
    const CoverSpot& other = m_spots[size_t(i)];
    if (other.position.x > spot.position.x + OpposingReach) break;
    // The identity test works because the caller passes a reference into m_spots, not a copy.
    if (&other == &spot || !other.IsHeld()) continue;
    if (Vec3DistanceSq(other.position, spot.position) > OpposingReach * OpposingReach) continue;
    // With this spot at the origin facing +x and a held one at x = 50 facing -x, the dot products
    // are -1 and 50, so the spot is refused. Directions at a right angle give 0 and count as
    // opposing too.
    if (Vec3Dot(other.direction, spot.direction) <= 0.0f &&
        Vec3Dot(other.position - spot.position, spot.direction) > 0.0f)
      return true;
  }
  return false;
}

bool LWCoverList::ParentIsActive(const CoverSpot& spot) {
  if (!spot.parent) return true;
  // A parent that is gone took the cover the spot depended on with it.
  ZGEOM* parent = ZGEOM::GeomOf(spot.parent);
  return parent && !parent->GetNode()->Has(ZBaseGeom::Inactive);
}

// Tests a given spot against a threat and, with take set, reserves it. With take false the spot is
// left unchanged. A missing threat, a bad index or a spot held by someone else answers false.
bool LWCoverList::ReserveSpot(ZGEOM* holder, ZGEOM* threat, int index, bool take) {
  CoverSpot* spot = GetSpot(index);
  if (!threat || !spot) return false;
  const u32 holderRef = holder ? ZGEOM::RefOf(holder) : 0;
  if (spot->IsHeld() && spot->holder != holderRef) return false;
  if (spot->Faces(WorldPositionOf(threat), true)) {
    if (take) spot->Reserve(holderRef, HoldSeconds, ZGEOM::RefOf(threat), true);
    return true;
  }
  // Another holder was ruled out above, so this frees only the caller's own spot, once it no
  // longer covers against the threat.
  if (take && spot->IsHeld()) spot->Free();
  return false;
}

// Messages ------------------------------------------------------------------------------------------

int LWCoverList::OnMessage(u16 message, uword data) {
  // Message 0 is refused separately, so it can't match a takeCover id that is itself 0.
  if (message != m_msg.takeCover || !message) return 0;
  // Scripts send it as an event record; any other data is no request.
  if (const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data))
    RenewByMessage(u32(record->words[1]), s32(record->words[2]));
  return 0;
}

// The index comes from a script, so it is checked by GetSpot before use.
void LWCoverList::RenewByMessage(u32 holderRef, s32 index) {
  CoverSpot* spot = GetSpot(index);
  if (!spot) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Tried to take non-exsistent cover\n");
    return;
  }
  spot->Renew(holderRef, RenewSeconds);
}

// The frame -----------------------------------------------------------------------------------------

void LWCoverList::OnFrameUpdate() {
  UpdateDebugDisplay();
  // Capped at the number of spots, so no spot is watched twice in one frame and an empty list
  // skips the loop.
  const int count = std::min(WatchPerFrame, GetSpotCount());
  for (int i = 0; i < count; ++i) {
    // Checked before each use, because the cursor stands one past the end after the last spot.
    if (m_watchCursor >= GetSpotCount()) m_watchCursor = 0;
    WatchSpot(m_watchCursor++);
  }
}

// Ends a hold in two ways: at once when the spot no longer covers against its threat, or on expiry
// when the holder doesn't renew. Spots take turns, so with many of them either can come some
// frames late.
void LWCoverList::WatchSpot(int index) {
  CoverSpot& spot = m_spots[size_t(index)];
  if (!spot.IsHeld()) return;
  ZGEOM* owner = GetAttachedGeom();
  // A threat that no longer resolves skips the facing test; the hold then simply runs until it
  // expires.
  ZGEOM* threat = spot.data ? ZGEOM::GeomOf(spot.data) : nullptr;
  if (threat && !spot.Faces(WorldPositionOf(threat))) {
    // The message must go out before Free, while the spot still names its holder.
    if (owner) owner->SendMessageToRef(spot.holder, m_msg.coverNoGood, 0);
    spot.Free();
    return;
  }
  if (!spot.IsExpired()) return;
  // The holder may keep it by answering "Msg_TakeCover" while the message is delivered.
  if (ZGEOM* holder = ZGEOM::GeomOf(spot.holder))
    ZScriptEventSender("RenewCover", {s32(index)}, ZScriptEventSender::Name::Own).SendTo(holder, owner);
  // Tested again because a renewal may have arrived during the send. If the holder is gone nothing
  // was sent, the spot is still expired and is freed here.
  if (spot.IsExpired()) spot.Free();
}

void LWCoverList::UpdateDebugDisplay() {
  if (g_showCovers < 0.0f) return;
  for (CoverSpot& spot : m_spots) {
    if (g_showCovers > 0.0f) {
      DrawSpot(spot, g_showCovers);
    } else {
      RemoveSpotDrawing(spot);
    }
  }
  // Set only after the loop, so the pass at 0 clears every spot's drawing before later frames
  // return early.
  if (g_showCovers == 0.0f) g_showCovers = -1.0f;
}

void LWCoverList::DrawSpot(CoverSpot& spot, float mode) {
  ZROOM* root = SceneRoot();
  if (!root) return;
  // The first row is for normal boxes, the second for mode 2. The fourth column, 100 in both, is
  // used for a negative kind.
  static constexpr float Heights[2][4] = {{35.0f, 70.0f, 105.0f, 100.0f}, {2.0f, 8.0f, 20.0f, 100.0f}};
  const int kind = spot.GetKind();
  const float height = Heights[mode == 2.0f ? 1 : 0][kind < 0 ? 3 : kind];
  // An inactive parent outranks the held state, since such a spot can't be given out either way.
  const u32 colour = !ParentIsActive(spot) ? ColourParentInactive : spot.IsHeld() ? ColourHeld : ColourFree;
  const ZVec3 centre = spot.position + ZVec3{0.0f, height - CornerRaise, 0.0f};
  const ZVec3 half = {4.0f, height * 0.5f, 4.0f};
  if (!spot.debugBox || !root->UpdateDebugBox(spot.debugBox, Identity(), centre, half, colour, 0))
    spot.debugBox = root->AddDebugBox(Identity(), centre, half, colour, 0);
  spot.debugColour = colour;
  // The lines are rebuilt on each draw because holder and threat move, whereas the box is updated
  // in place and added anew only when it has no handle or the update fails.
  root->RemoveDebugLine(spot.debugHolderLine);
  root->RemoveDebugLine(spot.debugDataLine);
  spot.debugHolderLine = spot.debugDataLine = 0;
  if (ZGEOM* holder = spot.holder ? ZGEOM::GeomOf(spot.holder) : nullptr)
    spot.debugHolderLine = root->AddDebugLine(spot.position, WorldPositionOf(holder), ColourHolderLine);
  if (ZGEOM* data = spot.data ? ZGEOM::GeomOf(spot.data) : nullptr)
    spot.debugDataLine = root->AddDebugLine(spot.position, WorldPositionOf(data), ColourDataLine);
}

void LWCoverList::RemoveSpotDrawing(CoverSpot& spot) {
  if (ZROOM* root = SceneRoot()) {
    root->RemoveDebugBox(spot.debugBox);
    root->RemoveDebugLine(spot.debugHolderLine);
    root->RemoveDebugLine(spot.debugDataLine);
  }
  // Zeroed even without a scene root, so that the next DrawSpot adds a new box instead of updating
  // an old handle.
  spot.debugBox = spot.debugHolderLine = spot.debugDataLine = 0;
}

// Saving --------------------------------------------------------------------------------------------

void LWCoverList::WriteSpots(ZSaveGame* writer, const std::vector<CoverSpot>& spots) {
  writer->Write(s32(spots.size()));
  for (const CoverSpot& spot : spots) spot.Save(writer);
}

// Reads and validates a list written by WriteSpots. On any failure the reader is marked failed and
// the output is empty, so a caller never sees a partly read list.
bool LWCoverList::ReadSpots(ZLoadGame* reader, std::vector<CoverSpot>* spots) {
  spots->clear();
  s32 count = 0;
  reader->Read(&count);
  // The count is checked before the resize, so a damaged save can't ask for a huge allocation.
  if (reader->HasFailed() || count < 0 || count > MaxSpots) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Cover list: saved spot count %d is not within 0 to %d\n", count,
                                    MaxSpots);
    reader->SetFailed();
    return false;
  }
  spots->resize(size_t(count));
  for (CoverSpot& spot : *spots) spot.Load(reader);
  if (reader->HasFailed()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Cover list: the saved state ends inside its %d spots\n", count);
    spots->clear();
    return false;
  }
  // Generation guarantees x order, but saved data doesn't, and the binary search in LowerBound
  // needs it. Equal values pass: x of 10, 10, 12 loads, while 10, 9 fails at spot 1. Non-finite
  // values are refused because NaN breaks the ordering.
  for (int i = 0; i < count; ++i) {
    const ZVec3& at = (*spots)[size_t(i)].position;
    const bool inOrder = i == 0 || (*spots)[size_t(i - 1)].position.x <= at.x;
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && inOrder) continue;
    SysCom->SetSource(ZSRC)->Printf("ERROR: Cover list: saved spot %d is not a finite point in x order\n", i);
    reader->SetFailed();
    spots->clear();
    return false;
  }
  return true;
}

bool LWCoverList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteSpots(writer, m_spots);
  // Written after the spots because LoadState reads it there.
  writer->Write(VanguardGroundRef());
  return true;
}

// Loads into a local list and swaps it in only once everything has been read, so a failed load
// leaves the current spots in place.
bool LWCoverList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  std::vector<CoverSpot> spots;
  if (!ReadSpots(reader, &spots)) return false;
  // The player is looked up at each use; its saved reference only keeps the record's layout.
  u32 player = 0;
  reader->Read(&player);
  if (reader->HasFailed()) return false;
  // The old spots' drawings go before the swap, while their debug handles are still at hand;
  // afterwards nothing could remove them.
  for (CoverSpot& spot : m_spots) RemoveSpotDrawing(spot);
  m_spots.swap(spots);
  // The loaded list may be shorter, so the watch starts again from its first spot.
  m_watchCursor = 0;
  RegisterInGameData();
  return true;
}
