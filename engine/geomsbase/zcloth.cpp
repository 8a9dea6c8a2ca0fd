/*
 * Takes a cloth object from its properties through set-up to each drawn frame. ReadProperties
 * opens the mesh block, Setup loads the simulation from it, and UpdateCustom then gathers wind,
 * boxes and capsules into a frame that the slot hold advances. Simulation input is turned into the
 * cloth's own space first, and Upload copies the result to the held slot's primitives.
 * ReadProperties has to come before Setup, which uses up the pin and attach box lists, and
 * UpdateCustom does nothing until the mesh is open and a hold exists. For a saved game, Load
 * supplies the attached vertices and scene references that Setup(false) leaves alone.
 */
#include "engine/geomsbase/zcloth.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zclothnoise.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"

// The parent is given by name because records of different units are constructed in no fixed
// order; the pointer is resolved later.
ZGEOM_CLASSINFO(ZCloth, "ZSTDOBJ", ZCloth::TypeId, 0);

namespace {

constexpr float RestOffset = 0.1f;
// Attach-box vertices closer than this on every axis to one already listed are the same place.
constexpr float SamePlace = 0.1f;
// Two full turns, so a noise value of 0.5 already turns the wind once round.
constexpr float FourPi = 12.566371f;
constexpr float NoiseScale = 0.0001f;
constexpr float NoiseWindScale = 0.25f;

// The references of a table entry that still name something.
template <class Resolves>
std::vector<u32> ReadRefs(DBLK* block, Resolves resolves) {
  SMALLREFTAB table;
  block->GetRefTab(&table);
  std::vector<u32> refs;
  for (int i = 0; i < table.GetCount(); ++i) {
    const u32 ref = u32(table.GetAt(i));
    // Entries that name nothing are dropped here, so the list can be shorter than the table. The
    // order of the rest is kept.
    if (resolves(ref)) refs.push_back(ref);
  }
  return refs;
}

bool GeomResolves(u32 ref) { return ZGEOM::GeomOf(ref) != nullptr; }

bool NodeResolves(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database && ref && database->NodeFromRef(ref);
}

// Whether the world point lies inside the box geom's node box.
bool InsideBox(ZGEOM* box, const ZVec3& world) {
  ZBaseGeom* node = box ? box->GetNode() : nullptr;
  if (!node) return false;
  // In the box's own space the test is a plain comparison per axis, however the box is rotated in
  // the world. A point exactly on a face counts as inside.
  const ZVec3 d = box->WorldToLocalPoint(world) - node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  return std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y && std::fabs(d.z) <= half.z;
}

bool Paused() {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->IsPaused();
}

}  // namespace

ZCloth::~ZCloth() {
  // The scene's primitive buffer may be gone before its objects: then there is no slot to give back.
  if (m_hold && m_mesh.LiesIn(RendererPrimBuffer())) m_hold->Release(m_mesh);
}

// Properties -----------------------------------------------------------------------------------------

void ZCloth::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  s32 value = 0;
  // A count below one (a damaged negative one would ask for billions of passes a step) means one.
  block->GetInts(&value, 1);
  m_slotCount = value > 0 ? u32(value) : 1;
  block->GetInts(&value, 1);
  m_iterations = value > 0 ? u32(value) : 1;
  block->GetInts(&m_windMode, 1);
  block->GetFloats(&m_wind.x, 3);
  block->GetInts(&m_collisionMode, 1);
  m_pinBoxes = ReadRefs(block, GeomResolves);
  m_attachBoxes = ReadRefs(block, GeomResolves);
  block->GetInts(&value, 1);
  // A target that names no geom is stored as 0.
  m_attachTarget = GeomResolves(u32(value)) ? u32(value) : 0;
  m_collisionNodes = ReadRefs(block, NodeResolves);
  block->GetFloats(&m_stiffness, 1);
  m_gravity = DefaultGravity;
  // The two trailing floats are optional and told apart only by position: a single one is the
  // gravity, and damping can be given only after it. The defaults are set first so that a missing
  // value does not keep an earlier one.
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_gravity, 1);
  m_damping = DefaultDamping;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_damping, 1);
  block->GetInts(&value, 1);
  m_blockOffset = u32(value);
  block->NextGroup();
  m_realTime = true;
  // Provisional: Setup counts again and adds the collision group's children.
  m_boxCount = u32(m_collisionNodes.size());
  // Needs the slot count and block offset read above.
  OpenBlock();
}

void ZCloth::OpenBlock() {
  const ZPrimBufferView view = RendererPrimBuffer();
  u32 slots = m_slotCount;
  const u32 prepared = ZClothMesh::PreparedSlots(view, m_blockOffset);
  if (prepared && prepared != slots) {
    // The slot buffers were laid out for the first cloth's count.
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZCloth %s: mesh block at %u has %u slots, not %u",
                                    GetShownName(), m_blockOffset, prepared, slots);
    // The block's existing layout wins over the property: with 4 slots prepared and 6 asked for,
    // this cloth works with 4.
    slots = prepared;
  }
  // On failure the mesh stays closed, which Setup and UpdateCustom both test before they touch the
  // simulation.
  if (!m_mesh.Open(view, m_blockOffset, slots)) return;
  m_slotCount = slots;
  if (!prepared) m_mesh.MarkPrepared();
  if (m_mesh.SlotCount() && m_mesh.GetSlot(0).primitive && GetNode())
    GetNode()->SetPrimitive(m_mesh.GetSlot(0).primitive);
}

bool ZCloth::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  const bool found = node->CalcBounds(true);
  const ZVec3 half = node->GetBoundSize();
  const float m = std::max({half.x, half.y, half.z});
  // Half sizes of (10, 40, 2) give m = 40 and a box of (40, 160, 40); the radius is then its
  // length, about 169.7, plus 1.
  node->SetBoundSize({m, 4.0f * m, m});
  node->SetBoundRadius(node->GetBoundSize().Length() + 1.0f);
  return found;
}

// Set-up ---------------------------------------------------------------------------------------------

void ZCloth::PreInit() {
  ZSTDOBJ::PreInit();
  Setup(true);
}

void ZCloth::PostLoad() {
  ZSTDOBJ::PostLoad();
  Setup(false);
}

void ZCloth::Setup(bool full) {
  // Makes the first simulated frame report no movement of the centre.
  m_hasCentre = false;
  if (m_hold && m_mesh.IsOpen()) m_hold->Release(m_mesh);  // a second set-up starts without a slot too
  m_hold.emplace(RefOf(this), [](u32 ref) { return ZGEOM::RefAlive(ref); });  // no slot, no backlog
  std::vector<u16> attached;
  if (m_mesh.IsOpen()) {
    m_sim.Load(m_mesh);
    m_sim.params = {m_iterations, m_stiffness, m_gravity, m_damping};
    OffsetRestShape();        // no two cloths of a block look alike
    // Runs after the offsets, so the boxes are tested against the shape the cloth really has, and
    // before ComputeWeights, so the pins are already set there. A partial set-up needs the call
    // too, for the pins, though it drops the returned list.
    attached = ApplyBoxes();  // pins and the attached list
    m_sim.ComputeWeights();
  }
  if (full) {
    // Only a full set-up replaces these; otherwise the values read by Load would be lost.
    m_attached = std::move(attached);
    FindPlayer();
    FindCollisionGroup();
  }
  // Counted from what the scene holds now, never from a saved count: the records are made for these.
  m_boxCount = CountBoxes();
  m_boxes.reserve(m_boxCount);
  m_sim.lastStep = -1.0f;
  m_pinBoxes = {};
  m_attachBoxes = {};
}

void ZCloth::OffsetRestShape() {
  for (ZVec3& rest : m_sim.rest) {
    ZVec3 offset;
    Vec3RandomUnit(offset);
    rest += offset * RestOffset;
  }
  // Restarts the simulation from the shifted shape instead of the one just loaded.
  m_sim.ResetToRest();
}

std::vector<u16> ZCloth::ApplyBoxes() {
  std::vector<u16> attached;
  for (u32 v = 0; v < m_sim.rest.size(); ++v) {
    const ZVec3 world = LocalToWorldPoint(m_sim.rest[v]);
    for (u32 ref : m_pinBoxes) {
      if (InsideBox(GeomOf(ref), world)) m_sim.Pin(v);
    }
    for (u32 ref : m_attachBoxes) {
      if (!InsideBox(GeomOf(ref), world)) continue;
      // Of several vertices at one place only the lowest index is listed: x of 5.00 and 5.05 with
      // equal y and z make one entry. The test also stops a vertex inside two attach boxes from
      // being listed twice, since it matches itself.
      const bool listed = std::any_of(attached.begin(), attached.end(), [&](u16 other) {
        const ZVec3 d = m_sim.rest[other] - m_sim.rest[v];
        return std::fabs(d.x) < SamePlace && std::fabs(d.y) < SamePlace && std::fabs(d.z) < SamePlace;
      });
      if (!listed) attached.push_back(u16(v));
    }
  }
  return attached;
}

void ZCloth::FindPlayer() {
  m_playerRef = VanguardGroundRef();
  ZGEOM* object = VanguardGround();
  m_player = object ? RefOf(object->GetParent()) : 0;
}

void ZCloth::FindCollisionGroup() {
  ZGEOM* parent = GetParent();
  // The group test must come first, because the cast itself checks nothing.
  ZGEOM* group =
      parent && parent->IsGroup() ? static_cast<ZGROUP*>(parent)->FindChild("ClothColi*") : nullptr;
  m_collisionGroup = RefOf(group);
}

template <class Visit>
void ZCloth::ForEachGroupBox(Visit visit) {
  // Resolved on each call, so a group that has gone simply yields no boxes. Only direct children
  // are visited.
  ZGEOM* group = GeomOf(m_collisionGroup);
  if (!group) return;
  for (ZBaseGeom* node = group->FirstChildNode(); node; node = node->GetNextSibling()) {
    if (node != GetNode() && node->IsKindOf(StdObjType)) visit(node);
  }
}

u32 ZCloth::CountBoxes() {
  // Two named nodes and three group children give 5. A named node that has since gone is still
  // counted, though CollectBoxes skips it, so this sizes the list and does not promise its length.
  u32 count = u32(m_collisionNodes.size());
  ForEachGroupBox([&count](ZBaseGeom*) { ++count; });
  return count;
}

// Saving ---------------------------------------------------------------------------------------------

bool ZCloth::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  // Load reads the fields in exactly this order, with the attached count ahead of the indices it
  // governs; change both together.
  writer->Write(m_playerRef)->Write(m_player)->Write(m_collisionGroup);
  writer->Write(u32(m_attached.size()))->Write(m_boxCount);
  for (u16 v : m_attached) writer->Write(v);
  return !writer->HasFailed();
}

bool ZCloth::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  u32 player = 0, group = 0, attached = 0, savedBoxes = 0;
  reader->Read(&m_playerRef);
  reader->Read(&player);
  reader->Read(&group);
  reader->Read(&attached);
  reader->Read(&savedBoxes);
  if (reader->HasFailed()) return false;
  // Checked before the list is sized, so a damaged count cannot ask for a huge allocation.
  if (attached > m_mesh.VertexCount()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZCloth %s: saved with %u attached vertices, its mesh has %u",
                                    GetShownName(), attached, m_mesh.VertexCount());
    return false;
  }
  // A saved reference that no longer names a geom becomes 0.
  m_player = GeomOf(player) ? player : 0;
  m_collisionGroup = GeomOf(group) ? group : 0;
  m_attached.assign(attached, 0);
  for (u16& v : m_attached) reader->Read(&v);
  // The saved box count only says what the saving scene had: the set-up after loading counts the
  // boxes there are.
  return !reader->HasFailed();
}

// Frames ---------------------------------------------------------------------------------------------

void ZCloth::UpdateCustom() {
  // The hold exists only after Setup. While the game is paused no step is made and nothing is
  // uploaded.
  if (!m_mesh.IsOpen() || !m_hold || !SysInterface || Paused()) return;
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  const ZClothSlot::Frame frame = FrameBase(pos);
  if (m_hold->Held(m_mesh) >= 0) {
    Simulate(frame, mat, pos);
    return;
  }
  // The first drawn frame without a slot only claims one and warms up.
  if (m_hold->Update(m_mesh, m_sim, frame) == ZClothSlot::Claimed) MarkLightingChanged();
}

ZClothSlot::Frame ZCloth::FrameBase(const ZVec3& pos) {
  ZClothSlot::Frame frame;
  frame.previousFrameTicks = SysInterface->GetPreviousEngineTime();
  frame.nowSeconds = ZTimeToSeconds(SysInterface->GetEngineTime());
  frame.frameSeconds = SysInterface->GetFrameDuration();
  // World down expressed in the cloth's axes, so a rotated cloth still falls towards the ground.
  frame.gravityDir = WorldToLocalDir({0.0f, -1.0f, 0.0f});
  frame.wind = LocalWind(pos);
  frame.windFromMotion = m_windMode == ZClothSim::WindMotion;
  CollectBoxes();
  // Points at the member list, so copies of the frame share it, and it holds good only until the
  // next CollectBoxes.
  frame.boxes = &m_boxes;
  return frame;
}

ZVec3 ZCloth::NoiseTurnedWind(const ZVec3& wind, const ZVec3& worldPosition) {
  // The noise is sampled at a ten-thousandth of the position, so cloths 100 units apart differ by
  // just 0.01 in its input. For wind (8, 2, 0) and noise 0.25 the angle is pi, the horizontal part
  // becomes (-8, 0, 0), and the result is (-2, 0.5, 0).
  const float angle = std::fabs(ClothNoise(worldPosition * NoiseScale)) * FourPi;
  ZVec3 turned = {wind.x, 0.0f, wind.z};
  Vec3RotateEuler(turned, {0.0f, angle, 0.0f});
  turned.y = wind.y;
  return turned * NoiseWindScale;
}

ZVec3 ZCloth::LocalWind(const ZVec3& worldPosition) {
  switch (m_windMode) {
    case ZClothSim::WindConstant:
      return WorldToLocalDir(m_wind);
    case ZClothSim::WindNoise:
      return WorldToLocalDir(NoiseTurnedWind(m_wind, worldPosition));
    default:  // none, or the motion's (the slot makes it)
      return {};
  }
}

void ZCloth::CollectBoxes() {
  // Rebuilt every frame because both the boxes and the cloth can move; clear keeps the capacity
  // reserved by Setup.
  m_boxes.clear();
  ZEngineDataBase* database = EngineDataBase();
  for (u32 ref : m_collisionNodes) {
    if (ZBaseGeom* node = database ? database->NodeFromRef(ref) : nullptr) AddBox(node);
  }
  ForEachGroupBox([this](ZBaseGeom* node) { AddBox(node); });
}

void ZCloth::AddBox(ZBaseGeom* node) {
  ZClothBox box{};
  node->GetWorldMatPos(&box.axes, &box.pos);
  // Replaces the world placement just fetched with one relative to the cloth, the space its
  // vertices are in.
  WorldToLocalMatPos(&box.axes, &box.pos);
  box.half = node->GetBoundSize();
  m_boxes.push_back(box);
}

void ZCloth::Simulate(ZClothSlot::Frame frame, const ZMat3& mat, const ZVec3& pos) {
  ZProfileScope profile("DrawCloth");
  frame.centreMove = CentreMove();
  CollectCapsules(mat, pos);
  frame.capsules = &m_capsules;
  m_hold->Update(m_mesh, m_sim, frame);
  // In this mode the wind property is overwritten with an eighth of the last motion: (16, 0, 8)
  // becomes (2, 0, 1).
  if (m_windMode == ZClothSim::WindMotion) m_wind = m_hold->lastMotion * 0.125f;
  Upload();
  MarkLightingChanged();
}

ZVec3 ZCloth::CentreMove() {
  const ZVec3 centre = LocalToWorldPoint(GetNode()->GetBoundCenter());
  // A flag, not a zero centre, says there is none yet: a cloth may hang at the world's origin.
  if (!m_hasCentre) m_lastCentre = centre;
  m_hasCentre = true;
  const ZVec3 delta = WorldToLocalDir(centre - m_lastCentre);
  m_lastCentre = centre;
  return delta;
}

void ZCloth::CollectCapsules(const ZMat3& mat, const ZVec3& pos) {
  // Cleared before the mode is looked at, so collision mode 0 or a missing collision object leaves
  // no capsules from the frame before.
  m_capsules.clear();
  if (m_collisionMode == CollidePlayer) {
    // The player object changes as players come and go: looked up every frame.
    FindPlayer();
    AddCapsule(GeomOf(m_player), mat, pos);
  } else if (m_collisionMode == CollideNearby) {
    ZCollisionBase* collision = GetRendererCollisionObject();
    if (!collision) return;
    ZGEOM* found[NearbyCapacity];
    ZBaseGeom* node = GetNode();
    const int count = collision->CollectGeomsInBox(found, found + NearbyCapacity, 0, mat,
                                                   LocalToWorldPoint(node->GetBoundCenter()),
                                                   node->GetBoundSize(), 0, true, true, true);
    // The cloth itself is a standard object in its own box: it is no character to keep out.
    for (int i = 0; i < count; ++i) {
      if (found[i] != this && found[i]->IsKindOf(StdObjType)) AddCapsule(found[i], mat, pos);
    }
  }
}

void ZCloth::AddCapsule(ZGEOM* geom, const ZMat3& mat, const ZVec3& pos) {
  if (!geom || !geom->GetNode()) return;
  ZMat3 geomMat;
  ZVec3 geomPos;
  geom->GetWorldMatPos(&geomMat, &geomPos);
  const ZVec3 d = geomPos - pos;
  const float reach = GetNode()->GetExtent() + CapsuleRadius;
  // Only the horizontal distance counts, compared as squares. With an extent of 50 the reach is
  // 80: a geom 60 away on both x and z is skipped (7200 > 6400), one at 48 and 64 is kept (6400).
  if (d.x * d.x + d.z * d.z > reach * reach) return;
  // Brings the geom's axes into the cloth's space and must run before row 1 is read below. The
  // offset d is already relative to the cloth's position, so it needs only the rotation.
  Mat3MultiplyTransposed(geomMat, mat);
  m_capsules.push_back({WorldToLocalDir(d), geomMat.r[1], CapsuleRadius});
}

void ZCloth::Upload() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  // Asked again after the hold's Update; without a slot there is no chain to write to.
  const int slot = m_hold->Held(m_mesh);
  if (!prims || slot < 0) return;
  const ZPrimBufferView view = RendererPrimBuffer();
  u32 primitive = m_mesh.GetSlot(u32(slot)).primitive;
  for (u32 b = 0; b < m_mesh.BatchCount() && primitive; ++b) {
    const u8* header = view.TrySpan(primitive, ZPrimRecord::HeaderBytes);
    if (!header) return;
    // A chain that does not match the batches takes what fits and leaves the rest.
    const ZClothMesh::Batch batch = m_mesh.GetBatch(b);
    const bool fits = ZPrimRecord::GetType(header) == PRIMTYPE_MESH &&
                      batch.count <= prims->GetComponentCount(primitive, PRIMCOMP_POSITION);
    if (fits)
      prims->SetVertexData(primitive, PRIMCOMP_POSITION, m_mesh.BatchData(u32(slot), batch), batch.count);
    // Moves on even when the batch was skipped, so batch b stays paired with the b-th primitive of
    // the chain.
    primitive = ZPrimRecord::GetNext(header);
  }
}

void ZCloth::MarkLightingChanged() {
  // Raised both when a slot is claimed and after each simulated frame, the two moments at which
  // the cloth's shape may have changed.
  if (GetNode()) GetNode()->ModifyFlags(ZBaseGeom::LightChanged, 0);
}
