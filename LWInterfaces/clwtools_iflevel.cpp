// The tools interface's methods on the level controller and its mission variables, the level's
// flags, messages to characters and objects, the scene, geometric and numeric utilities, the
// specialist targets and the hero's inventory.
#include <cmath>
#include <cstdlib>

#include "LWBackground/enemyflag.h"
#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWInterfaces/clwtools_if.h"
#include "LWInterfaces/lwtoolsaids.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/zstring.h"

using namespace LWToolsAids;

namespace {

// Pi divided by 180, so 90 degrees becomes about 1.5708 radians.
constexpr float DegreesToRadians = 0.017453292f;
// Walking a group hands out at most this many commands when every target shares one source.
constexpr size_t SingleSourceLimit = 100000;

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void Warn(const char* text) { SysCom->SetSource(ZSRC)->Printf("%s", text); }

// The level controller's geom, by the reference the scene publishes as "LevelController".
ZGEOM* LevelControllerGeom() {
  // The reference stays 0 when there is no database, so callers test the resulting geom for null
  // before they send to it.
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(ZLWLevelController::PublishedName, &ref);
  return ZGEOM::GeomOf(u32(ref));
}

// Gives the controller object itself for direct calls, where LevelControllerGeom gives the geom
// that takes messages. It is null until the game data exists and holds a controller.
ZLWLevelController* LevelController() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

ZRagdollPool* RagdollPool() {
  ZRenderBaseDll* module = GetRenderModule();
  return module ? module->GetRagdollPool() : nullptr;
}

bool ParentIsInactive(ZGEOM* geom) {
  // Just the direct parent is tested, not the ancestors above it. A geom with no node or no parent
  // counts as having an active one.
  ZBaseGeom* parent = geom->GetNode() ? geom->GetNode()->GetParent() : nullptr;
  return parent && parent->Has(ZBaseGeom::Inactive);
}

// The point in the frame of the rows and position (the rows are orthonormal).
ZVec3 ToLocal(const ZMat3& mat, const ZVec3& origin, const ZVec3& point) {
  const ZVec3 d = point - origin;
  // With orthonormal rows the three dot products undo the rotation without a matrix inverse: a
  // point at origin + 3 * r[0] gives (3, 0, 0).
  return {Vec3Dot(d, mat.r[0]), Vec3Dot(d, mat.r[1]), Vec3Dot(d, mat.r[2])};
}

// The GeomRefs of the group's game actors in depth-first order, at most limit of them.
std::vector<u32> ActorRefsInGroup(ZGROUP* group, size_t limit) {
  std::vector<u32> refs;
  // The walk starts at the group's own node, and GetNextChild moves node on until it is null. The
  // limit counts the actors found, not the nodes visited. The group must not be null.
  for (ZBaseGeom* node = group->GetNode(); node && refs.size() < limit; group->GetNextChild(&node))
    if (auto* actor = dynamic_cast<ZLWActor*>(node->GetOwner())) refs.push_back(ZGEOM::RefOf(actor));
  return refs;
}

}  // namespace

ZLIST* CLWTools_if::TrackedObjects() {
  // A reference is kept instead of a pointer, and it is resolved and type-checked on each call.
  // When it no longer leads to a list, the list is searched for by name under the root group and
  // the reference is replaced.
  if (auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_trackedObjectsRef))) return list;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  auto* list = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  m_trackedObjectsRef = ZGEOM::RefOf(list);
  return list;
}

EntityTracker* CLWTools_if::TrackerOfTrackedObjects() {
  ZLIST* list = TrackedObjects();
  // The tracker is an event attached to the tracked list, so it is looked up anew on each call.
  // Null means that either the list or its tracker is absent.
  return list ? dynamic_cast<EntityTracker*>(list->FindEvent(ZLWActor::EntityTrackerName)) : nullptr;
}

// Level controller and mission variables -------------------------------------------------------------

void CLWTools_if::SendLevelControllerMessage(ScriptCall& c) {
  if (!c.Has(1)) return;
  const char* name = c.Text(0);
  ZGEOM* controller = LevelControllerGeom();
  // The name is turned into a message id and sent with a data word of 0 and no sender, so a
  // handler gets nothing but the message itself.
  if (controller && name) controller->ReceiveMessage(EngineMessageId(name), 0, nullptr);
}

void CLWTools_if::GetMissionVar(ScriptCall& c) {
  if (!c.Has(1)) return;
  const char* name = c.Text(0);
  c.SetInt(0, 0);
  ZGEOM* controller = LevelControllerGeom();
  if (!controller || !name) return;
  // The request carries the name in and the value out. Its value starts at 0, so a controller that
  // does not answer leaves the script with 0. The request and its record must both outlive the
  // ReceiveMessage call, because the value is read back afterwards.
  MissionVarRequest request{0, name};
  ZMsgRecord<MissionVarRequest> record(&request);
  controller->ReceiveMessage(EngineMessageId("GETMISSIONVAR"), record.Data(), nullptr);
  c.SetInt(0, request.value);
}

void CLWTools_if::SetMissionVar(ScriptCall& c) {
  if (!c.Has(1)) return;
  const char* name = c.Text(0);
  ZGEOM* controller = LevelControllerGeom();
  if (!controller || !name) return;
  // The script's single text is handed over as it stands; no separate value is passed and no
  // result is given back to the script.
  ZMsgRecord<const char> record(name);
  controller->ReceiveMessage(EngineMessageId("SETMISSIONVAR"), record.Data(), nullptr);
}

void CLWTools_if::GetLevelName(ScriptCall& c) {
  if (ZLWLevelController* controller = LevelController()) c.SetNewString(0, controller->GetLevelName());
}

void CLWTools_if::GetDifficultyLevel(ScriptCall& c) {
  ZGEOM* controller = LevelControllerGeom();
  if (!controller) return;
  // The handler writes its answer into level through the record; without an answer the script gets
  // 0. With no controller at all the method has already returned and no result is set.
  s32 level = 0;
  ZMsgRecord<s32> record(&level);
  controller->ReceiveMessage(EngineMessageId("Msg_GetDifficultyLevel"), record.Data(), nullptr);
  c.SetInt(0, level);
}

void CLWTools_if::GetSewerController(ScriptCall& c) {
  if (ZLWLevelController* controller = LevelController())
    c.SetInt(0, s32(ZGEOM::RefOf(controller->GetSewerController())));
}

// Flags ------------------------------------------------------------------------------------------------

void CLWTools_if::IsFlagRaised(ScriptCall& c) {
  if (!c.Has(1)) return;
  const u32 ref = u32(c.CheckedInt(0));
  c.SetInt(0, 0);
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  if (!geom) {
    Warn("Invalid ref to IsFlagRaised");
    return;
  }
  bool cached = false;
  // This search only prevents the same reference from being stored twice; a hit does not skip the
  // routine lookup below.
  for (u32 i = 0; i < m_flagCount && !cached; ++i) cached = m_flagRefs[i] == ref;
  // The cache keeps the flag's geom; its routine is found again, so a deleted one is never used.
  auto* flag = dynamic_cast<EnemyFlag*>(geom->FindEvent("EnemyFlag"));
  if (!flag) {
    Warn("WARNING: Enemy Flag needs an EnemyFlag control routine");
    return;
  }
  // Past the cache's room further flags are looked up on each call.
  if (!cached) AddFlagRef(ref);
  // State 0 is the raised one; any other state answers false.
  c.SetBool(0, flag->GetState() == 0);
}

// Messages to characters and objects -----------------------------------------------------------------

void CLWTools_if::SendMessageToTeamNear(ScriptCall& c) {
  if (!c.Has(6)) return;
  const char* name = c.Text(0);
  const u32 a = u32(c.CheckedInt(1));
  const u32 b = u32(c.CheckedInt(2));
  ZGEOM* centre = ZGEOM::GeomOf(u32(c.CheckedInt(3)));
  const float radius = c.CheckedFloat(4);
  const s32 team = c.CheckedInt(5);
  EntityTracker* tracker = TrackerOfTrackedObjects();
  if (!tracker || !centre || !name) return;
  const ZVec3 point = WorldPositionOf(centre);
  std::vector<u32> receivers;
  // The tracker walk keeps its place in cursor, which starts at -1. Receivers are gathered as
  // references first, so no handler runs while the walk is still under way.
  int cursor = -1;
  while (ZLNKOBJ* character = tracker->FindNear(point, radius, &cursor, EntityTracker::AllTeams)) {
    // The tracker is asked for all teams, so the team is compared here, and the distance is
    // checked again against the exact radius. Squares avoid a root: for radius 10 a squared
    // distance of 100 still counts.
    TeamMember* member = character->GetTeamMember();
    if (member && member->GetTeamId() == team &&
        Vec3DistanceSq(WorldPositionOf(character), point) <= radius * radius)
      receivers.push_back(ZGEOM::RefOf(character));
  }
  // The two values go out in reverse order: the script's argument 2 is the first word and argument
  // 1 the second. Handlers depend on this order.
  for (u32 ref : receivers) SendWords(ZGEOM::GeomOf(ref), name, {b, a});
}

void CLWTools_if::SendCommandZip(ScriptCall& c) {
  if (!c.Has(4)) return;
  const char* name = c.Text(0);
  ZGEOM* targets = ZGEOM::GeomOf(u32(c.CheckedInt(1)));
  const u32 sourcesRef = u32(c.CheckedInt(2));
  const u32 extra = u32(c.CheckedInt(3));
  auto* targetList = dynamic_cast<ZLIST*>(targets);
  auto* targetGroup = dynamic_cast<ZGROUP*>(targets);
  // Targets may be a list or a group. A list is used member by member; a group is searched for its
  // actors.
  if (!targetList && !targetGroup) {
    Warn("Warning: Using LWTools.SendCommandZip on non-(list|group)");
    return;
  }
  ZGEOM* sources = ZGEOM::GeomOf(sourcesRef);
  if (!sources || !name) return;
  auto* sourceList = dynamic_cast<ZLIST*>(sources);
  const std::vector<u32> sourceRefs = MemberRefs(sourceList);
  // With a source list, target i is paired with source i and the shorter side decides: five
  // targets and three sources give three commands. The limit also keeps sourceRefs[i] within
  // range. A source that is not a list is sent to each target.
  const size_t limit = sourceList ? sourceRefs.size() : SingleSourceLimit;
  std::vector<u32> receivers = targetList ? MemberRefs(targetList) : ActorRefsInGroup(targetGroup, limit);
  if (receivers.size() > limit) receivers.resize(limit);
  for (size_t i = 0; i < receivers.size(); ++i)
    SendWords(ZGEOM::GeomOf(receivers[i]), name, {sourceList ? sourceRefs[i] : sourcesRef, extra});
}

void CLWTools_if::SendMessageInBox(ScriptCall& c) {
  if (!c.Has(3)) return;
  const char* name = c.Text(0);
  const u32 boxRef = u32(c.CheckedInt(1));
  const u32 value = u32(c.CheckedInt(2));
  ZGEOM* box = ZGEOM::GeomOf(boxRef);
  ZLIST* list = box && name ? TrackedObjects() : nullptr;
  // The list is null when the box or the name is, so this test also protects the use of box after
  // it.
  if (!list || !box->GetNode()) return;
  const ZVec3 half = box->GetNode()->GetBoundSize();
  ZMat3 mat;
  ZVec3 origin;
  WorldMatPos(box, &mat, &origin);
  std::vector<u32> inside;
  for (u32 ref : MemberRefs(list)) {
    ZGEOM* geom = ZGEOM::GeomOf(ref);
    if (!geom || ParentIsInactive(geom)) continue;
    // The position is brought into the box's own axes, so a rotated box works too. With a half
    // size of 100 on x, a local x of 99 passes and 100 does not.
    const ZVec3 local = ToLocal(mat, origin, WorldPositionOf(geom));
    // On a face is outside.
    if (std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z)
      inside.push_back(ref);
  }
  // Sending waits until the whole list has been tested, so what a handler moves cannot change who
  // is inside.
  for (u32 ref : inside) SendWords(ZGEOM::GeomOf(ref), name, {value});
}

// Scene and objects ----------------------------------------------------------------------------------

void CLWTools_if::PauseScene(ScriptCall& c) {
  // One box for the whole process, moved to each object paused at.
  static int s_debugBox = 0;
  if (!c.Has(1)) return;
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  ZEngineDataBase* database = EngineDataBase();
  if (!geom || !database) return;
  Warn("LWTools: Pausing Scene");
  ZMat3 mat;
  ZVec3 pos;
  WorldMatPos(geom, &mat, &pos);
  const ZVec3 size{200.0f, 200.0f, 200.0f};
  constexpr u32 Green = 0x00FF00;
  if (ZROOM* root = database->GetRootGroup()) {
    // A handle of 0 means that no box has been added yet; later calls move the existing one.
    if (s_debugBox == 0)
      s_debugBox = root->AddDebugBox(mat, pos, size, Green, 0);
    else
      root->UpdateDebugBox(s_debugBox, mat, pos, size, Green, 0);
  }
  database->SetPaused(true);
}

void CLWTools_if::IsDrawn(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZGEOM* geom = ZGEOM::GeomOf(u32(c.CheckedInt(0)));
  // The script gets 4096 or 0, not 1 or 0, so it should test for nonzero.
  c.SetInt(0, geom && geom->GetNode() && geom->GetNode()->Has(ZBaseGeom::HasDrawEntry) ? 4096 : 0);
}

void CLWTools_if::GetActiveRagdollCount(ScriptCall& c) {
  ZRagdollPool* pool = RagdollPool();
  c.SetInt(0, pool ? pool->CountActive() : 0);
}

void CLWTools_if::GetFreeRagdollCount(ScriptCall& c) {
  ZRagdollPool* pool = RagdollPool();
  // Free means not active: a pool of 10 with 3 active gives 7. Without a pool the answer is 0.
  c.SetInt(0, pool ? pool->GetCount() - pool->CountActive() : 0);
}

// Geometry and numbers -----------------------------------------------------------------------------------

void CLWTools_if::GetGrandparentOffsetPos(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZGEOM* geom = ZGEOM::GeomOf(u32(c.CheckedInt(0)));
  // Results 0 to 2 are a position and 3 to 5 a direction. Without a grandparent the position stays
  // zero and the direction becomes (0, 0, 1).
  for (u32 i = 0; i < 6; ++i) c.SetFloat(i, 0.0f);
  ZGEOM* parent = geom ? geom->GetParent() : nullptr;
  ZGEOM* grandparent = parent ? parent->GetParent() : nullptr;
  if (!grandparent) {
    ZMat3 identity;
    identity.SetIdentity();
    c.SetVector(3, identity.r[2]);
    return;
  }
  ZMat3 mat;
  ZVec3 pos;
  WorldMatPos(grandparent, &mat, &pos);
  // The offset follows the grandparent's axes, against its rows 2 and 0. With an unrotated
  // grandparent at the origin the position is (-18.887, 0, -68.79).
  c.SetVector(0, pos - mat.r[2] * 68.79f - mat.r[0] * 18.887f);
  c.SetVector(3, mat.r[2]);
}

void CLWTools_if::GetMiddlePosDir(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZGEOM* a = ZGEOM::GeomOf(c.Payload(0));
  ZGEOM* b = ZGEOM::GeomOf(c.Payload(1));
  // These defaults are the answer when either reference is bad: the origin and the direction (1,
  // 0, 0).
  c.SetVector(0, {0.0f, 0.0f, 0.0f});
  c.SetVector(3, {1.0f, 0.0f, 0.0f});
  if (!a || !b) {
    Warn("GetMiddlePosDir was given bad refs!");
    return;
  }
  ZMat3 matA, matB;
  ZVec3 posA, posB;
  WorldMatPos(a, &matA, &posA);
  WorldMatPos(b, &matB, &posB);
  // Only a's first axis is turned, by half the angle between both first axes, and the result is
  // then reversed. When both objects face the same way the angle is 0 and the direction is simply
  // the opposite of a's axis.
  const float half = Vec3Angle(matA.r[0], matB.r[0]) * 0.5f;
  ZVec3 direction;
  Vec3RotateEulerTo(direction, matA.r[0], {0.0f, half, 0.0f});
  c.SetVector(0, posA + (posB - posA) * 0.5f);
  c.SetVector(3, direction * -1.0f);
}

void CLWTools_if::RotateVector(ScriptCall& c) {
  if (!c.Has(6)) return;
  ZVec3 v = c.Vector(0);
  // The script gives its angles in degrees, while the rotation takes radians.
  Vec3RotateEuler(v, c.Vector(3) * DegreesToRadians);
  c.SetVector(0, v);
}

void CLWTools_if::Distance(ScriptCall& c) {
  if (c.Has(6)) c.SetFloat(0, Vec3Distance(c.CheckedVector(0), c.CheckedVector(3)));
}

void CLWTools_if::GetOptionFloat(ScriptCall& c) {
  if (!c.Has(2)) return;
  const char* name = c.Text(0);
  zstring value;
  // The script names the option: its number is read as it is asked for, the default when refused.
  float number = c.Float(1);
  // Without a system interface, a name or a stored option, number keeps the script's default.
  if (SysInterface && name && SysInterface->GetOption(name, &value))
    ReadSetting(name, value.c_str(), AnyNumberRange, &number);
  c.SetFloat(0, number);
}

// Specialist targets and the hero's inventory ----------------------------------------------------------

void CLWTools_if::SetSpecialistTarget(ScriptCall& c) {
  if (!c.Has(2)) return;
  const u32 ref = u32(c.CheckedInt(0));
  // A reference that resolves to nothing fails the cast as well, so it gets the same warning as a
  // geom that is not an actor.
  if (!dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(ref))) {
    Warn("WARNING: SetSpecialistTarget() called with invalid target");
    return;
  }
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  // A value of 0 removes the character. A nonzero value appends it only if it is not yet listed
  // and there is room.
  auto& targets = data->specialistTargets;
  // A second mark takes the character off the list again.
  if (c.Payload(1) != 0 && !targets.Contains(ref) && !targets.IsFull())
    targets.Append(ref);
  else
    targets.Remove(ref);
}

void CLWTools_if::IsSpecialistTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  const s32 ref = c.CheckedInt(0);
  // The answer starts as 1 and is replaced only for an actor while game data exists. A hero that
  // is not an actor, or a reference to nothing, keeps the 1 silently; other geoms keep it with a
  // warning.
  c.SetInt(0, 1);
  ZGEOM* geom = ZGEOM::GeomOf(u32(ref));
  ZLWGameData* data = ZLWGameData::Get();
  if (dynamic_cast<ZLWActor*>(geom)) {
    // With the list full every actor counts as a target.
    if (data) c.SetBool(0, data->specialistTargets.Contains(u32(ref)) || data->specialistTargets.IsFull());
  } else if (geom && !dynamic_cast<ZLWHERO*>(geom)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: IsSpecialistTarget() called with invalid target 0x%x",
                                    u32(ref));
  }
}

void CLWTools_if::GetHeroInventoryItem(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  ZLWGameData* data = ZLWGameData::Get();
  // Only hero 0 is consulted; when it is absent or not a ZLWHERO the answer is 0.
  auto* hero = data ? dynamic_cast<ZLWHERO*>(data->GetHero(0)) : nullptr;
  if (hero) c.SetInt(0, s32(ZGEOM::RefOf(hero->FindInventoryItem(c.Int(0)))));
}
