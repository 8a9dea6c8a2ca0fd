// The hero's context actions: the action object it can use now (found among the objects in item
// range, checked by its type, registered with the action interface "CUI" and run when the use
// button sends it back), and the one context prompt of the frame, chosen among the offers of the
// hero, its movement states and the windows.
//
// The current action is kept by its memory handle: one that no longer resolves reads as none, and
// its name is still taken back from "CUI". Objects in range are GeomRefs resolved at each use; an
// entry that no longer resolves leaves the hands' list.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "LWBackground/entitytracker.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zstring.h"

namespace {

// The action types the hero checks and runs itself.
enum : s32 {
  ActionPickUp = 0,
  ActionButton = 1,
  ActionOpenDoor = 2,
  ActionCloseDoor = 3,
  ActionUseFront = 4,
  ActionUseInSight = 5
};

// Actions with these bits (disabled, hidden) are never offered.
constexpr u32 UnusableBits = CAction::StateDisabled | CAction::StateDisabledByName;
constexpr float PickUpHeight = 200.0f;
constexpr float PickUpReach = 75.0f;
constexpr float ButtonReach = 100.0f;
constexpr float FrontReach = 50.0f;
constexpr float FrontAngle = 80.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float FrontDistance = 120.0f;
constexpr float SightReach = 350.0f;
// The hero's boxes (half sizes) that must meet a door to open or to close it, and how much the
// door's box grows in height.
const ZVec3 OpenDoorBox{30.0f, 40.0f, 40.0f};
const ZVec3 CloseDoorBox{90.0f, 40.0f, 90.0f};
constexpr float DoorHeightRaise = 20.0f;
// The sight line meets what the scene's static and moving geoms show, back faces included.
constexpr uword SightClassMask = 1;
constexpr uword SightSurfaces = uword(-1);
constexpr float NoCandidate = 1e38f;
constexpr float DistanceBias = 1e-9f;

// Text names of kinds 0-15; kind 16 has none.
constexpr const char* KindNames[] = {
    "UA_NONE",          "UA_PICKUP",          "UA_RAISEFLAG",     "UA_CANCELRAISEFLAG",
    "UA_USEMACHINEGUN", "UA_LEAVEMACHINEGUN", "UA_RECRUIT",       "UA_TALK_NEUTRAL",
    "UA_OPENGATE",      "UA_CANCELOPENGATE",  "UA_OPENSEWER",     "UA_CANCELOPENSEWER",
    "UA_ACCESSSEWER",   "UA_PLACEC4",         "UA_CANCELPLACEC4", "UA_GIVE_HEALTH"};
// Locale keys of kinds 1-16 in "Menu/UseActions".
constexpr const char* PromptKeys[] = {
    nullptr,       "PickUp",  "RaiseFlag",     "CancelRaiseFlag", "UseMachineGun", "LeaveMachineGun",
    "Recruit",     "Talk",    "OpenGate",      "CancelOpenGate",  "OpenSewer",     "CancelOpenSewer",
    "AccessSewer", "PlaceC4", "CancelPlaceC4", "GiveHealth",      "ClimbLadder"};
constexpr const char* PromptFolder = "Menu/UseActions";

float Horizontal(const ZVec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The head bone's world position; the geom's position when it has no head.
ZVec3 HeadOf(ZGEOM* geom) {
  auto* character = dynamic_cast<ZIKLNKOBJ*>(geom);
  const int head = character ? character->GetHeadBone() : -1;
  if (head < 0) return WorldPositionOf(geom);
  ZVec3 bone{};
  character->GetBonePosition(head, &bone);
  return geom->LocalToWorldPoint(bone);
}

// The item an action belongs to: its geom when that is an item, else the geom's parent when that is.
ZItem* ItemOf(ZGEOM* object) {
  if (!object) return nullptr;
  if (auto* item = dynamic_cast<ZItem*>(object)) return item;
  return dynamic_cast<ZItem*>(object->GetParent());
}

bool IsWithin(ZGEOM* object, ZGEOM* geom) {
  for (ZGEOM* at = geom; at; at = at->GetParent())
    if (at == object) return true;
  return false;
}

// An oriented box in world space: unit axes and the half size along each.
struct WorldBox {
  ZVec3 centre;
  ZVec3 axes[3];
  ZVec3 half;
};

// The box of the geom's frame around the local centre; a scaled frame scales the half sizes.
WorldBox BoxOf(ZGEOM* geom, const ZVec3& localCentre, const ZVec3& half) {
  WorldBox box{geom->LocalToWorldPoint(localCentre), {}, {}};
  for (int a = 0; a < 3; a++) {
    ZVec3 unit{};
    unit[a] = 1.0f;
    const ZVec3 axis = geom->LocalToWorldPoint(localCentre + unit) - box.centre;
    const float length = axis.Length();
    box.axes[a] = length > 0.0f ? axis * (1.0f / length) : unit;
    box.half[a] = std::fabs(half[a]) * (length > 0.0f ? length : 1.0f);
  }
  return box;
}

float ProjectedRadius(const WorldBox& box, const ZVec3& axis) {
  float radius = 0.0f;
  for (int a = 0; a < 3; a++) radius += std::fabs(Vec3Dot(box.axes[a], axis)) * box.half[a];
  return radius;
}

// Separating axes: the six face normals and their nine cross products.
bool BoxesMeet(const WorldBox& a, const WorldBox& b) {
  const ZVec3 between = b.centre - a.centre;
  auto separates = [&](const ZVec3& axis) {
    if (axis.LengthSq() < 1e-10f) return false;
    return std::fabs(Vec3Dot(between, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
  };
  for (const ZVec3& axis : a.axes)
    if (separates(axis)) return false;
  for (const ZVec3& axis : b.axes)
    if (separates(axis)) return false;
  for (const ZVec3& first : a.axes)
    for (const ZVec3& second : b.axes)
      if (separates(Vec3Cross(first, second))) return false;
  return true;
}

// The geoms the hands' range list names now; the entries that no longer resolve leave it.
std::vector<ZGEOM*> ObjectsInRange(REFTAB* table) {
  std::vector<ZGEOM*> objects;
  std::vector<uword> gone;
  for (int i = 0; table && i < table->GetCount(); i++) {
    const uword ref = table->GetAt(i);
    if (ZGEOM* object = ZGEOM::GeomOf(u32(ref))) {
      objects.push_back(object);
    } else {
      gone.push_back(ref);
    }
  }
  for (uword ref : gone) table->Remove(ref);
  return objects;
}

// The object's action list; null when no action of it answers.
CActionList* ActionListOf(ZGEOM* hero, ZGEOM* object) {
  ActionListQuery list = nullptr;
  ZMsgRecord<ActionListQuery> query(&list);
  hero->SendMessage(object, EngineMessageId("Action_GetActionList"), query.Data());
  return list;
}

}  // namespace

// Names ------------------------------------------------------------------------------------------------

const char* ZLWHERO::ContextActionName(s32 kind) {
  return kind >= 0 && kind < s32(std::size(KindNames)) ? KindNames[kind] : nullptr;
}

// Finding and checking ---------------------------------------------------------------------------------

CAction* ZLWHERO::FindActionTarget() {
  const ZVec3 here = WorldPositionOf(this);
  const u32 held[2] = {GetFirstHand()->GetItemRef(), GetSecondHand()->GetItemRef()};
  CAction* best = nullptr;
  float bestDistance = 0.0f;
  for (ZGEOM* object : ObjectsInRange(GetItemsInRange())) {
    const u32 ref = RefOf(object);
    if (ref == held[0] || ref == held[1]) continue;
    if (!object->GetNode() || object->GetNode()->Has(ZBaseGeom::Hidden)) continue;
    CActionList* list = ActionListOf(this, object);
    if (!list) continue;
    const float distance = (WorldPositionOf(object) - here).Length() + DistanceBias;
    if (best && distance >= bestDistance) continue;
    ZMat3 mat;
    ZVec3 placement{};
    ZItem* item = ItemOf(object);
    const bool placed = item && CalcObjectsMatPos(item, &mat, &placement);
    const int count = list->count < CActionList::MaxActions ? list->count : CActionList::MaxActions;
    for (int i = 0; i < count; i++) {
      CAction* action = list->actions[i];
      if (!action || (action->GetStateBits() & UnusableBits)) continue;
      if (!CanPerformAction(action, placed ? &mat : nullptr, placed ? &placement : nullptr, placed)) continue;
      best = action;
      bestDistance = distance;
      break;
    }
  }
  return best;
}

bool ZLWHERO::CanPerformAction(CAction* action, const ZMat3* mat, const ZVec3* pos, bool placed) {
  (void)mat;
  ZGEOM* object = action ? action->GetAttachedGeom() : nullptr;
  if (!object) return false;
  switch (action->GetId()) {
    case ActionPickUp:
      return CanPickUp(action, object, pos, placed);
    case ActionButton:
      return (WorldPositionOf(object) - WorldPositionOf(this)).Length() < ButtonReach;
    case ActionOpenDoor:
      return DoorBoxesMeet(object, OpenDoorBox);
    case ActionCloseDoor:
      return DoorBoxesMeet(object, CloseDoorBox);
    case ActionUseFront:
      return CanUseFromFront(object);
    case ActionUseInSight:
      return CanUseInSight(object);
    default:
      return true;
  }
}

bool ZLWHERO::CanPickUp(CAction* action, ZGEOM* object, const ZVec3* pos, bool placed) {
  (void)action;
  ZMat3 mat;
  ZVec3 point{};
  if (placed && pos) {
    point = *pos;
  } else {
    ZItem* item = ItemOf(object);
    if (!item || !CalcObjectsMatPos(item, &mat, &point)) return false;
  }
  const ZVec3 offset = point - WorldPositionOf(this);
  return std::fabs(offset.y) < PickUpHeight && Horizontal(offset) < PickUpReach;
}

// Where the item would be held: its hold transform, which needs the item in the scene.
bool ZLWHERO::CalcObjectsMatPos(ZItem* item, ZMat3* mat, ZVec3* pos) {
  if (!item || !item->GetNode()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZLWHERO::CalcObjectsMatPos");
    return false;
  }
  item->GetHoldTransform(mat, pos);
  return true;
}

bool ZLWHERO::DoorBoxesMeet(ZGEOM* door, const ZVec3& heroHalfSize) {
  ZBaseGeom* node = door->GetNode();
  if (!node) return false;
  ZVec3 doorHalf = node->GetBoundSize();
  doorHalf.y = std::fabs(doorHalf.y) + DoorHeightRaise * 0.5f;
  return BoxesMeet(BoxOf(this, {}, heroHalfSize), BoxOf(door, node->GetBoundCenter(), doorHalf));
}

// Near enough any angle will do; a little farther the hero must roughly face the object.
bool ZLWHERO::CanUseFromFront(ZGEOM* object) {
  ZMat3 mat;
  ZVec3 here{};
  GetWorldMatPos(&mat, &here);
  const ZVec3 toObject = WorldPositionOf(object) - here;
  const float flat = Horizontal(toObject);
  if (flat < FrontReach) return true;
  const ZVec3& facing = mat.ZAxis();
  const float facingFlat = Horizontal(facing);
  if (facingFlat <= 0.0f) return false;
  const float cosine = (facing.x * toObject.x + facing.z * toObject.z) / (facingFlat * flat);
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) < FrontAngle &&
         toObject.Length() < FrontDistance;
}

// A line that meets nothing on its way is as clear as one whose first hit is the object.
bool ZLWHERO::CanUseInSight(ZGEOM* object) {
  if ((WorldPositionOf(object) - WorldPositionOf(this)).Length() >= SightReach) return false;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return true;
  ZColiLine line;
  line.start = HeadOf(this);
  line.delta = HeadOf(object) - line.start;
  if (!root->CollideQueryWithRenderer(&line, 0, SightClassMask, SightSurfaces, 1, 1)) return true;
  return IsWithin(object, line.hitObject);
}

// Registering and running ------------------------------------------------------------------------------

CAction* ZLWHERO::GetCurrentAction() const { return CAction::FromRef(REF(m_currentAction)); }

void ZLWHERO::SetCurrentAction(CAction* action) {
  const char* name = action && action->GetDisplayText() ? action->GetDisplayText() : "";
  if (action == GetCurrentAction() && StrCmpNoCase(name, m_currentActionName.c_str()) == 0) return;
  if (m_currentActionName.length()) {
    CCom values;
    values.SetText("strActionName", m_currentActionName.c_str());
    SendToCui("MSG_REMOVEACTION", &values);
  }
  if (action) {
    CCom values;
    const uword handle = action->GetRef();
    values.SetText("strActionName", name);
    values.SetLongTyped("rNotifyGeom", s32(RefOf(this)), COMTYPE_REF);
    values.SetRaw("pData", sizeof "pData", CComTypeById(COMTYPE_POINTER), sizeof handle, &handle);
    values.SetLongTyped("msgMessage", s32(EngineMessageId("ActivateObject")), COMTYPE_MESSAGE);
    values.SetLongTyped("lPrio", action->GetActionPriority(), COMTYPE_LONG);
    SendToCui("MSG_ADDACTION", &values);
  }
  m_currentActionName = name;
  m_currentAction = action ? action->GetRef() : 0;
}

void ZLWHERO::SendToCui(const char* message, CCom* values) {
  ZEngineDataBase* database = EngineDataBase();
  s32 cui = 0;
  if (!database || !database->GetSceneCom()->GetLongValue("CUI", &cui) || !GeomOf(u32(cui))) return;
  ZMsgRecord<CCom> record(values);
  SendMessageToRef(u32(cui), EngineMessageId(message), record.Data());
}

void ZLWHERO::OnAction(ZEventBase* action) {
  if (auto* objectAction = dynamic_cast<CAction*>(action)) PerformAction(objectAction);
}

void ZLWHERO::PerformAction(CAction* action) {
  ZGEOM* object = action->GetAttachedGeom();
  const uword handle = ZLIST_ActionController::GetRefForPointer(this);
  switch (action->GetId()) {
    case ActionPickUp:
      if (ZItem* item = ItemOf(object)) SendPickupItem(item);
      break;
    case ActionButton:
      if (ZItem* item = ItemOf(object)) SendPushButton(item);
      break;
    case ActionOpenDoor:
    case ActionCloseDoor:
      if (object)
        SendMessage(object, EngineMessageId(action->GetId() == ActionOpenDoor ? "OpenDoor2" : "CloseDoor2"),
                    handle);
      break;
    default:
      // The action's own use operation.
      action->Reserved(handle);
      break;
  }
}

// The prompt -------------------------------------------------------------------------------------------

void ZLWHERO::OfferContextAction(s32 kind, float value, const char* text) {
  if (value >= m_candidateValue) return;
  m_candidateKind = kind;
  m_candidateValue = value;
  m_candidateText = text ? text : "";
}

// Characters of the hero's own team and neutral ones; the nearest talkable living actor offers
// talking, the nearest wounded squad member first aid.
void ZLWHERO::TalkAndGiveHealthStep() {
  ZLWGameData* data = ZLWGameData::Get();
  EntityTracker* tracker = data ? data->entityTracker : nullptr;
  if (!tracker) return;
  const s32 team = GetTeamId();
  const u32 mask = (team >= 0 && team < 32 ? 1u << team : 0u) | (1u << EntityTracker::NeutralTeam);
  const ZVec3 here = WorldPositionOf(this);
  ZLWActor* nearest = nullptr;
  float nearestDistance = TalkReach;
  u32 wounded = 0;
  float woundedDistance = TalkReach;
  int iterator = -1;
  while (ZLNKOBJ* character = tracker->FindNear(here, TalkReach, &iterator, mask)) {
    auto* actor = dynamic_cast<ZLWActor*>(character);
    if (!actor) continue;
    const float distance = (WorldPositionOf(actor) - here).Length();
    if (IsHealCandidate(actor) && distance < woundedDistance)
      wounded = RefOf(actor), woundedDistance = distance;
    if (actor->IsDead() || !actor->IsTalkable() || distance >= nearestDistance) continue;
    nearest = actor;
    nearestDistance = distance;
  }
  if (nearest) {
    OfferContextAction(ContextTalk, nearestDistance);
    if (m_contextKind == ContextTalk && IsActionButton())
      SendMessage(nearest, EngineMessageId("Msg_TalkToNeutral"), RefOf(this));
  }
  // Found again: talking may have ended the actor.
  GiveHealthStep(dynamic_cast<ZLWActor*>(GeomOf(wounded)), woundedDistance);
}

namespace {

// The prompt of a kind: the locale's text of its key (none when the locale lacks the key), the
// offered text for kind 17, "Fix This" for a kind nobody knows; null for no prompt.
const char* PromptText(s32 kind, const char* offered) {
  if (kind == ZLWHERO::ContextNone) return nullptr;
  if (kind == ZLWHERO::ContextUserDefined) return offered && *offered ? offered : nullptr;
  if (kind < 0 || kind > ZLWHERO::ContextClimbLadder) return "Fix This";
  ZEngineDataBase* database = EngineDataBase();
  LocaleTree* locale = database ? database->GetLocaleTree() : nullptr;
  // Appended piece by piece: GCC 12 at -O2 takes the joined temporaries of a `+` chain here for an
  // overflow (a false alarm).
  std::string path = PromptFolder;
  path += '/';
  path += PromptKeys[kind];
  if (!locale || !locale->IsLoaded() || !locale->Contains(path.c_str())) return nullptr;
  return locale->GetTextInFolder(PromptFolder, PromptKeys[kind]);
}

}  // namespace

void ZLWHERO::ResolveContextAction() {
  const s32 previous = m_contextKind;
  m_contextKind = m_candidateKind;
  const zstring offered = m_candidateText;
  m_candidateKind = ContextNone;
  m_candidateValue = NoCandidate;
  m_candidateText = "";
  const char* text = PromptText(m_contextKind, offered.c_str());
  if (!text) return;
  if (ZPlayerHud* osd = GetPlayerHud()) osd->ShowActionPrompt(text, previous != m_contextKind ? 1 : 0);
}
