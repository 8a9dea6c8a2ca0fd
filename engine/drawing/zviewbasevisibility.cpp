// One camera's visibility: what it sees goes into the view's draw records.
//
// A portal camera finds the rooms that hold it, walks from them through the rooms' portals, narrowing
// a four-plane clip set (planes through the camera) at every portal, and culls each room reached by
// the frustum and its clip sets: a node is kept only when it lies inside the frustum and, in a room
// reached through portals, inside at least one clip set. The rooms that hold the camera are culled by
// the frustum alone; a camera outside every room's volume is held by the room it was last in. A group-tree
// camera walks its room as a tree of groups instead, testing bounding spheres against the frustum planes.
//
// Every table of the pass is bounded (rooms holding the camera, portal targets per visit, candidate
// nodes, boxes per room test, static-box codes, lights); what does not fit is logged and not drawn
// in that frame.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zportalclip.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 GroupTreeCamera = CAMFLAG_GATESDISABLED;  // 0x10000
constexpr u32 NoTreePlanes = CAMFLAG_NOCLIPPLANES;      // 0x200000
constexpr u32 RoomRelaxedPlane = 0x80;                  // room flag: the far plane is not used for statics
constexpr float RelaxedFarDistance = -1000000.0f;
constexpr float NearCornerDepth = 0.1f;
constexpr u32 CodeWords = ZViewBase::MaxStaticCodes / 32;  // 2 bits per box in 64-bit words
// Node flags of nodes the room pass leaves out.
constexpr u32 RoomNodeSkip = ZBaseGeom::Marked | ZBaseGeom::RoomObjects | ZBaseGeom::NoRoomLists |
                             ZBaseGeom::Hidden | ZBaseGeom::Inactive;
constexpr u32 TreeLeafSkip = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists |
                             ZBaseGeom::TreeHidden | ZBaseGeom::RoomObjects;
constexpr u32 TreeGroupSkip =
    ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists | ZBaseGeom::TreeHidden;
constexpr u32 GroupOutOfTreeWalk = 0x400;             // group flag: the group-tree walk leaves the group out
constexpr u32 TreeEnterUntested = GROUPFLAG_DYNAMIC;  // tree flag: entered without the sphere test
constexpr u32 LightSkip = ZBaseGeom::Inactive | ZBaseGeom::Hidden;
// The screen corners the view volume is built from, wound so that its planes face outward.
constexpr float ScreenCorners[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};

ZCAMERA* AsCamera(ZGEOM* geom) {
  return geom && (geom->GetTypeId() & GEOMTYPE_CAMERA) ? static_cast<ZCAMERA*>(geom) : nullptr;
}

ZROOM* AsRoom(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZROOM) ? static_cast<ZROOM*>(geom) : nullptr;
}

bool IsGroupNode(const ZBaseGeom* node) {
  ZGEOM* owner = node->GetOwner();
  return owner && owner->IsGroup();
}

// A frame expressed in another one: the axes and origin of `inner` (given in world space) seen from
// `outer`.
ZMatPos Relative(const ZMat3& outerMat, const ZVec3& outerPos, const ZMat3& innerMat, const ZVec3& innerPos) {
  ZMatPos result;
  for (int k = 0; k < 3; ++k) result.mat.r[k] = outerMat.ParentToLocal(innerMat.r[k]);
  result.pos = outerMat.ParentToLocal(innerPos - outerPos);
  return result;
}

// A plane of the camera's frame carried into a frame in which the camera has the pose.
ZPlane CarryPlane(const ZPlane& plane, const ZMatPos& camera) {
  const ZVec3 normal = camera.mat.LocalToParent(plane.n);
  const ZVec3 point = camera.mat.LocalToParent(plane.n * -plane.w) + camera.pos;
  return {normal, -Vec3Dot(normal, point)};
}

// Whether a sphere is nowhere farther than its radius outside a plane.
bool SphereInside(const ZPlane* planes, int count, const ZVec3& centre, float radius) {
  for (int i = 0; i < count; ++i) {
    if (Vec3Dot(planes[i].n, centre) + planes[i].w > radius) return false;
  }
  return true;
}

// The node's bounding sphere centre in its parent's frame.
ZVec3 SphereCentre(const ZBaseGeom* node) {
  return node->GetMat().LocalToParent(node->GetBoundCenter()) + node->GetPos();
}

// Each light node of a range of the node pool, first to last, as the room lists keep them.
template <class Visit>
void ForEachLightInRanges(const uword* ranges, const uword* end, Visit visit) {
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  if (!store) return;
  for (const uword* range = ranges; range + 1 < end + 1 && range < end; range += 2) {
    auto* node = reinterpret_cast<ZBaseGeom*>(range[0]);
    auto* last = reinterpret_cast<ZBaseGeom*>(range[1]);
    for (; node && node <= last && store->IsInNodePool(node); ++node) {
      if (node->Has(ZBaseGeom::Free) || !(node->GetTypeId() & GEOMTYPE_LIGHT)) continue;
      visit(node);
    }
  }
}

// A coordinate as the debug text shows it: truncated, and kept inside the integers.
int ShownCoordinate(float value) {
  if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
  return value < 2.0e9f ? int(value) : 2000000000;
}

// Where the camera stands, in the debug text of every render window (shown only with debug options).
void PrintCameraPosition(const ZVec3& pos) {
  char text[64];
  snprintf(text, sizeof text, "Camera Position %d,%d,%d", ShownCoordinate(pos.x), ShownCoordinate(pos.y),
           ShownCoordinate(pos.z));
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window))
    window->PrintAt(93, 0, text);
}

}  // namespace

// Camera set-up ---------------------------------------------------------------------------------------

ZGEOM* ZViewBase::GetCurrentCamera() const {
  return m_currentCameraRef ? ZGEOM::GeomOf(m_currentCameraRef) : nullptr;
}

void ZViewBase::SetCamera(ZGEOM* camera) {
  if (!camera) return;
  m_currentCameraRef = ZGEOM::RefOf(camera);
  camera->GetWorldMatPos(&m_camera.mat, &m_camera.pos);
  ZCAMERA* asCamera = AsCamera(camera);
  if (!asCamera || !(asCamera->GetCameraFlags() & GroupTreeCamera)) PrintCameraPosition(m_camera.pos);
  Mat3Transpose(m_viewTransform.mat, m_camera.mat);
  m_viewTransform.pos = -m_camera.mat.ParentToLocal(m_camera.pos);
}

void ZViewBase::PrepareCameraPlanes(ZCAMERA* camera) {
  ZPlane planes[ZCameraPlaneSet::MaxPlanes];
  const int count = std::min(camera->GetPlaneSet()->GetActivePlanes(planes), 6);
  for (int i = 0; i < 6; ++i) {
    // Missing planes hold everything (0 . p + 0 <= 0).
    ZPlane plane = i < count ? planes[i] : ZPlane{{0.0f, 0.0f, 0.0f}, 0.0f};
    plane.n = -plane.n;
    plane.w = -plane.w;
    const float length = plane.n.Length();
    if (length == 0.0f) {
      plane.w = 0.0f;
    } else {
      plane.n = plane.n * (1.0f / length);
      plane.w /= length;
    }
    m_planes[i] = plane;
    m_relaxedPlanes[i] = plane;
  }
  m_relaxedPlanes[1].w = RelaxedFarDistance;
}

void ZViewBase::BuildFrustumPlanes(ZCAMERA* camera) {
  ZVec3 nearCorners[4];
  for (int i = 0; i < 4; ++i) {
    const ZVec3 screen = {ScreenCorners[i][0], ScreenCorners[i][1], 0.0f};
    nearCorners[i].z = NearCornerDepth;
    camera->ScreenToView(&nearCorners[i], screen);
    m_farCorners[i].z = camera->GetFar();
    camera->ScreenToView(&m_farCorners[i], screen);
  }
  ZPortalClip::ScreenNormals(nearCorners, m_frustumNormals);
}

void ZViewBase::RenderCamera(ZViewCamera* camera) {
  ZCAMERA* geom = AsCamera(camera->shared->camera);
  if (!geom || !m_active) return;
  const float lodScale = ZPortalClip::LodScale(geom->GetFov());
  const float width = float(m_viewport.right - m_viewport.left);
  const float height = float(m_viewport.bottom - m_viewport.top);
  geom->SetupProjection(geom->GetFov(), geom->GetNear(), geom->GetFar(), width, height,
                        m_context.GetWindowAspect());
  PrepareCameraPlanes(geom);
  if (geom->GetCameraFlags() & GroupTreeCamera) {
    RenderGroupTreeCamera(camera, geom, lodScale);
  } else {
    RenderPortalCamera(camera, geom, lodScale);
    DrawDebugShapes();
  }
  RenderAttachedNodes(camera, geom);
}

void ZViewBase::RenderAttachedNodes(ZViewCamera* camera, ZCAMERA* geom) {
  m_current = camera;
  // What an attached node adds in its own draw (the display's crosshair in front of the camera) is
  // drawn by this camera as well.
  m_attachmentRoom.camera = camera;
  for (int i = 0; i < geom->GetAttachedCount(); ++i) {
    ZBaseGeom* node = geom->GetAttachedNode(i);
    if (!node) continue;
    m_drawBase->GetDefaultRoomEntry()->room = nullptr;
    m_context.SetCurrent(&m_attachmentRoom, nullptr);
    ZViewGeom* record = AddGeomEntry(&m_attachmentRoom, node);
    if (!record) continue;
    m_context.SetCurrentGeom(record);
    record->camera = camera;
    ZGEOM* owner = node->GetOwner();
    const bool drawable = owner && owner->CustomDraw(&m_context, geom);
    record->flags =
        drawable ? u8(record->flags | ZDrawEntry::Drawable) : u8(record->flags & ~ZDrawEntry::Drawable);
  }
  m_attachmentRoom.camera = nullptr;
}

// Portal cameras -------------------------------------------------------------------------------------

ZRoomInCamera ZViewBase::RoomInCamera(const ZRoomEntry* room) const {
  const ZMatPos relative = Relative(m_camera.mat, m_camera.pos, room->mat, room->pos);
  return {relative.mat, relative.pos};
}

void ZViewBase::RenderPortalCamera(ZViewCamera* camera, ZCAMERA* geom, float lodScale) {
  m_current = camera;
  TraversePortals(camera);
  const u32 now = CurrentFrame();
  u64 codes[CodeWords];
  std::fill(codes, codes + CodeWords, ~u64(0));
  u32 cursor = 0;
  m_rooms->Sweep(
      [&](ZViewRoom* room) {
        if (room->seen == now) return true;
        RetireRoom(room);
        return false;
      },
      [&](ZViewRoom* room) {
        ZROOM* roomGeom = AsRoom(room->shared->room);
        const bool relaxed = roomGeom && (roomGeom->GetRoomFlags() & RoomRelaxedPlane);
        CullRoomStatics(room, relaxed ? m_relaxedPlanes : m_planes, codes, &cursor);
      });
  cursor = 0;
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [&](ZViewRoom* room) { AddVisibleStatics(room, codes, &cursor); });
  ZBaseGeom* candidates[MaxCandidates];
  int count = 0;
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [&](ZViewRoom* room) {
                   CollectRoomCandidates(room, candidates, &count, false);
                   AddRoomLights(room);
                   AddGroupLights(room->shared->room);
                 });
  ZROOM* own = geom->GetRoom();
  if (own && own->GetNode() && !IsDrawnThisFrame(own->GetNode()->GetDrawId())) {
    if (ZViewRoom* room = AddRoom(own, camera)) CollectRoomCandidates(room, candidates, &count, true);
  }
  for (int i = 0; i < count; ++i) candidates[i]->ModifyFlags(0, ZBaseGeom::Marked);
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [&](ZViewRoom* room) { DrawRoomGeoms(room, geom, lodScale); });
}

void ZViewBase::TraversePortals(ZViewCamera* camera) {
  ZCAMERA* geom = AsCamera(camera->shared->camera);
  ZRenderBaseDll* module = GetRenderModule();
  ZCollisionBase* collision = module ? module->GetCollisionObject() : nullptr;
  ZROOM* rooms[MaxCameraRooms];
  int count = 0;
  if (collision) {
    count = collision->FindRoomsAtPoint(rooms, rooms + MaxCameraRooms, m_camera.mat, m_camera.pos, {1, 1, 1});
    if (count) geom->SelectRoom(rooms, count);
  }
  // A camera that has left every room's volume (one above an open yard, whose box ends at the top of
  // its tallest object) still stands in the room it was last in: without it the walk would start
  // nowhere, and the room's static nodes, its floor and walls, would vanish.
  ZROOM* last = geom->GetRoom();
  if (!count && last && last != ZCAMERA::GetDefaultRoom()) rooms[count++] = last;
  BuildFrustumPlanes(geom);
  ++m_traversal;
  ZViewRoom* held[MaxCameraRooms];
  int heldCount = 0;
  for (int i = 0; i < count; ++i) {
    ZViewRoom* record = AddRoom(rooms[i], camera);
    if (!record) continue;
    record->visiting = 1;
    record->traversal = m_traversal;
    if (ZViewClipSet* clipSet = AddClipSet(record))
      std::copy(m_frustumNormals, m_frustumNormals + 4, clipSet->normals);
    held[heldCount++] = record;
  }
  for (int i = 0; i < heldCount; ++i) VisitPortals(held[i], nullptr, camera, 1);
  for (int i = 0; i < heldCount; ++i) {
    held[i]->visiting = 0;
    held[i]->clipSetCount = 0;
    held[i]->clipSets = nullptr;
  }
  ZEngineDataBase* database = EngineDataBase();
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [&](ZViewRoom* room) {
                   ZROOM* roomGeom = AsRoom(room->shared->room);
                   ZGEOM* linked = roomGeom && roomGeom->GetLinkRef() && database
                                       ? database->GeomFromRef(s32(roomGeom->GetLinkRef()))
                                       : nullptr;
                   if (ZROOM* linkedRoom = AsRoom(linked)) {
                     linkedRoom->ModifyRoomFlags(RoomRelaxedPlane, 0);
                     AddRoom(linkedRoom, camera);
                   }
                 });
}

// The room's record when this traversal has reached it; null otherwise.
ZViewRoom* ZViewBase::TraversalRecord(ZROOM* room) const {
  ZBaseGeom* node = room ? room->GetNode() : nullptr;
  ZDrawEntry* held = node ? EntryAt(node->GetDrawId()) : nullptr;
  if (!held || held->kind != DRAWKIND_ROOM) return nullptr;
  auto* record = static_cast<ZViewRoom*>(held);
  return record->traversal == m_traversal ? record : nullptr;
}

void ZViewBase::VisitPortals(ZViewRoom* room, ZViewClipSet* stop, ZViewCamera* camera, u8 visitingValue) {
  struct Target {
    ZViewRoom* record;
    ZViewClipSet* first;
  };
  Target targets[MaxPortalTargets];
  int targetCount = 0;
  ZROOM* roomGeom = AsRoom(room->shared->room);
  const ZRoomInCamera frame = RoomInCamera(room->shared);
  ZROOM* previous = nullptr;
  for (u32 p = 0; roomGeom && p < roomGeom->GetPortalCount(); ++p) {
    const ZRoomPortal& portal = roomGeom->GetPortals()[p];
    ZViewRoom* target = TraversalRecord(portal.neighbour);
    if (!portal.neighbour || (target && target->visiting)) continue;
    ZVec3 corners[4];
    if (!SetupPortal(portal.corners, frame, corners)) continue;
    for (ZViewClipSet* clipSet = room->clipSets; clipSet && clipSet != stop; clipSet = clipSet->next) {
      ZVec3 normals[4];
      if (!ClipPortalPlanes(corners, *clipSet, normals)) continue;
      if (portal.neighbour != previous) {
        if (targetCount == MaxPortalTargets) {
          SysCom->SetSource(ZSRC)->Printf("ERROR: ZViewBase::VisitPortals: more than %d portal targets",
                                          MaxPortalTargets);
          break;
        }
        if (!target) {
          target = AddRoom(portal.neighbour, camera);
          if (!target) break;
          target->traversal = m_traversal;
          target->visiting = 0;
        }
        targets[targetCount++] = {target, target->clipSets};
        previous = portal.neighbour;
      }
      if (ZViewClipSet* added = AddClipSet(target)) std::copy(normals, normals + 4, added->normals);
    }
  }
  room->visiting = 1;
  for (int i = 0; i < targetCount; ++i) VisitPortals(targets[i].record, targets[i].first, camera, 0);
  room->visiting = visitingValue;
}

bool ZViewBase::SetupPortal(const ZVec3 portal[4], const ZRoomInCamera& room, ZVec3 corners[4]) {
  return ZPortalClip::SetupPortal(portal, room, m_farCorners, corners);
}

bool ZViewBase::ClipPortalPlanes(const ZVec3 corners[4], const ZViewClipSet& clipSet, ZVec3 normals[4]) {
  return ZPortalClip::ClipPortalPlanes(corners, clipSet.normals, normals);
}

// Room culling ----------------------------------------------------------------------------------------

// The static boxes of a room that still have codes in the table from the cursor on.
static u32 StaticsThatFit(u32 count, u32 cursor) {
  const u32 room = (CodeWords - std::min(cursor, CodeWords)) * 32;
  return std::min(count, room);
}

void ZViewBase::CullRoomStatics(ZViewRoom* room, const ZPlane planes[6], u64* codes, u32* cursor) {
  const ZRoomEntry* shared = room->shared;
  const u32 fit = StaticsThatFit(shared->recordCount, *cursor);
  if (fit < shared->recordCount)
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZViewBase: more than %d static boxes for one camera",
                                    MaxStaticCodes);
  if (!fit) return;
  ClassifyRecords(shared->records, fit, planes, room->clipSets, room->clipSetCount, codes + *cursor,
                  RoomInCamera(shared));
  *cursor += (fit + 31) / 32;
}

void ZViewBase::AddVisibleStatics(ZViewRoom* room, const u64* codes, u32* cursor) {
  const ZRoomEntry* shared = room->shared;
  const u32 fit = StaticsThatFit(shared->recordCount, *cursor);
  for (u32 k = 0; k < fit; ++k) {
    if (ClassifiedCode(codes + *cursor, k) & 2) continue;
    AddSeenGeom(room, shared->nodes[k]);
  }
  *cursor += (fit + 31) / 32;
}

// A visible node as a geom of the room: its record is revived and linked, or made.
void ZViewBase::AddSeenGeom(ZViewRoom* room, ZBaseGeom* node) { AddGeomEntry(room, node); }

void ZViewBase::CollectRoomCandidates(ZViewRoom* room, ZBaseGeom** candidates, int* count, bool cameraRoom) {
  ZROOM* roomGeom = AsRoom(room->shared->room);
  if (!roomGeom) return;
  ZBaseGeom** start = candidates + *count;
  ZBaseGeom** end = cameraRoom ? roomGeom->CollectVisibleNodes(start, candidates + MaxCandidates)
                               : roomGeom->CollectDrawGeoms(start, candidates + MaxCandidates);
  *count += CullRoomNodes(start, int(end - start), room);
}

int ZViewBase::CullRoomNodes(ZBaseGeom** candidates, int count, ZViewRoom* room) {
  const ZRoomEntry* shared = room->shared;
  ZRoomTableRecord boxes[MaxRoomBoxes];
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* node = candidates[i];
    if (node->Has(RoomNodeSkip)) continue;
    if (kept == MaxRoomBoxes) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZViewBase: more than %d nodes in one room test", MaxRoomBoxes);
      break;
    }
    ZMatPos world;
    node->GetWorldMatPos(&world.mat, &world.pos);
    const ZMatPos inRoom = Relative(shared->mat, shared->pos, world.mat, world.pos);
    ZRoomTableRecord& box = boxes[kept];
    box.centre = inRoom.mat.LocalToParent(node->GetBoundCenter()) + inRoom.pos;
    box.radius = node->GetExtent();
    box.axes = inRoom.mat;
    box.halfSize = node->GetBoundSize();
    candidates[kept++] = node;
  }
  if (!kept) return 0;
  u64 codes[MaxRoomBoxes / 32];
  ClassifyRecords(boxes, u32(kept), m_planes, room->clipSets, room->clipSetCount, codes,
                  RoomInCamera(shared));
  int visible = 0;
  for (int i = 0; i < kept; ++i) {
    if (ClassifiedCode(codes, u32(i)) & 2) continue;
    ZBaseGeom* node = candidates[i];
    candidates[visible++] = node;
    node->ModifyFlags(ZBaseGeom::Marked, 0);
    AddSeenGeom(room, node);
  }
  return visible;
}

// Lights ---------------------------------------------------------------------------------------------

void ZViewBase::AddRoomLights(ZViewRoom* room) {
  ZROOM* roomGeom = AsRoom(room->shared->room);
  if (!roomGeom) return;
  ZBaseGeom* lights[MaxRoomLights];
  ZBaseGeom** end = roomGeom->CollectInnerLights(lights, lights + MaxRoomLights);
  for (ZBaseGeom** light = lights; light < end; ++light) {
    if (!(*light)->Has(LightSkip)) AddLight(*light);
  }
}

void ZViewBase::AddGroupLights(ZGEOM* group) {
  if (!group || !group->IsGroup()) return;
  uword ranges[2 * MaxLightRanges];
  uword* end = group->IsKindOf(GEOMTYPE_ZROOM)
                   ? static_cast<ZROOM*>(group)->CollectRoomLights(ranges, ranges + 2 * MaxLightRanges)
                   : static_cast<ZGROUP*>(group)->CollectLights(ranges, ranges + 2 * MaxLightRanges);
  ForEachLightInRanges(ranges, end, [&](ZBaseGeom* node) {
    if (!node->Has(LightSkip)) AddLight(node);
  });
}

// Distances and draw operations ----------------------------------------------------------------------

void ZViewBase::DrawRoomGeoms(ZViewRoom* room, ZGEOM* camera, float lodScale) {
  for (ZViewGeom* geom = room->geoms; geom; geom = geom->next) DrawGeom(room, geom, camera, lodScale);
}

void ZViewBase::DrawGeom(ZViewRoom* room, ZViewGeom* geom, ZGEOM* camera, float lodScale) {
  const ZVec3& position = geom->matrix ? geom->matrix->pos : geom->shared->pos;
  geom->distance = ZPortalClip::DistanceByte((position - m_camera.pos).Length(), lodScale);
  if (!(geom->flags & ZDrawEntry::CustomDraw)) return;
  m_context.SetCurrent(room, geom);
  ZGEOM* owner = OwnerOf(geom);
  const bool drawable = owner && owner->CustomDraw(&m_context, camera);
  geom->flags = drawable ? u8(geom->flags | ZDrawEntry::Drawable) : u8(geom->flags & ~ZDrawEntry::Drawable);
}

// Group-tree cameras ---------------------------------------------------------------------------------

void ZViewBase::RenderGroupTreeCamera(ZViewCamera* camera, ZCAMERA* geom, float lodScale) {
  // A camera bound to a group (a window system's, a layer's) walks that group's tree; others walk
  // their room's.
  ZGEOM* room = geom->GetDrawRoomRef() ? ZGEOM::GeomOf(geom->GetDrawRoomRef()) : nullptr;
  if (!room || !room->IsGroup()) room = geom->GetRoom();
  if (!room) room = ZCAMERA::GetDefaultRoom();
  if (!room || !room->IsGroup()) return;
  ZMatPos pose = m_camera;
  room->WorldToLocalMatPos(&pose.mat, &pose.pos);
  m_current = camera;
  m_attachmentRoom.camera = camera;
  const int planeCount = (geom->GetCameraFlags() & NoTreePlanes) ? 0 : 6;
  DrawGroupTree(static_cast<ZGROUP*>(room), m_planes, planeCount, pose, lodScale);
  m_attachmentRoom.camera = nullptr;
  m_current = nullptr;
  m_drawBase->GetDefaultRoomEntry()->room = nullptr;
}

void ZViewBase::DrawGroupTree(ZGROUP* group, const ZPlane* planes, int planeCount, const ZMatPos& camera,
                              float lodScale) {
  ZBaseGeom* groupNode = group->GetNode();
  if (!groupNode) return;
  AddGroupLights(group);
  m_drawBase->GetDefaultRoomEntry()->room = groupNode->GetRoom();
  ZPlane local[6];
  for (int i = 0; i < planeCount; ++i) local[i] = CarryPlane(planes[i], camera);
  ZGEOM* cameraGeom = m_current ? m_current->shared->camera : nullptr;
  for (ZBaseGeom* node = group->GetLastChild(); node && !IsGroupNode(node); node = node->GetPrevSibling()) {
    const u32 type = node->GetOwner() ? node->GetTypeId() : ZBaseGeom::OwnerlessType;
    if (!(type & (GEOMTYPE_SHAPE | GEOMTYPE_STDOBJ)) || node->Has(TreeLeafSkip)) continue;
    if (!SphereInside(local, planeCount, SphereCentre(node), node->GetExtent())) continue;
    if (ZViewGeom* geom = AddGeomEntry(&m_attachmentRoom, node))
      DrawGeom(&m_attachmentRoom, geom, cameraGeom, lodScale);
  }
  for (ZBaseGeom* node = groupNode->GetFirstChild(); node && IsGroupNode(node);
       node = node->GetNextSibling()) {
    auto* child = static_cast<ZGROUP*>(node->GetOwner());
    if (node->Has(TreeGroupSkip) || (child->GetGroupFlags() & GroupOutOfTreeWalk)) continue;
    if (!(child->GetTreeFlags() & TreeEnterUntested) &&
        !SphereInside(local, planeCount, SphereCentre(node), node->GetExtent()))
      continue;
    ZMatPos relative;
    for (int k = 0; k < 3; ++k) relative.mat.r[k] = node->GetMat().ParentToLocal(camera.mat.r[k]);
    relative.pos = node->GetMat().ParentToLocal(camera.pos - node->GetPos());
    DrawGroupTree(child, planes, planeCount, relative, lodScale);
  }
}
