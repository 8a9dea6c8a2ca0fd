// The spline mover's parts that come and go: the child animation played from the child's 'KEYS'
// chunk, demolition into a wreck or debris and the way back, and the weapon items it carries.
//
// The child animation keeps the child where it stood at the start: the start matrix and the offset
// cancel the animation's pose at time 0, so every later pose is the child's own placement moved as
// the keys move.
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/zgeomwrecktimer.h"
#include "engine/shared/vehicles/zmoveonspline.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Frame numbers come from scripts: a value beyond the integers keeps to their ends.
s32 TruncatedFrame(float frame) {
  if (!(frame == frame)) return 0;
  if (frame >= 2147483520.0f) return 2147483647;
  if (frame <= -2147483648.0f) return -2147483647 - 1;
  return s32(frame);
}

constexpr u32 AnimStartedExtraFlag = 0x2;
constexpr s32 FireModeVehicle = 3;
constexpr s32 RefilledAmmo = 100;

}  // namespace

// The child animation --------------------------------------------------------------------------------

void ZMoveOnSpline::StartMatPosAnim(const char* childName, float firstFrame, float lastFrame, bool loop,
                                    float speed) {
  m_animFirstFrame = TruncatedFrame(firstFrame);
  m_animLastFrame = TruncatedFrame(lastFrame);
  ZGEOM* child = childName ? FindChild(childName) : nullptr;
  m_animChild = RefOf(child);
  if (!child) {
    zstring name;
    GetName(&name, true);
    SysCom->SetSource(ZSRC)->Printf("Anim %s Does not exist in %s", childName ? childName : "", name.c_str());
    return;
  }
  const u8* chunk = child->FindChunkItem(ZRunMatPosAnim::ChunkTag);
  if (!chunk) {
    zstring name;
    child->GetName(&name, true);
    SysCom->SetSource(ZSRC)->Printf("MatPos Anim %s got no 'KEYS' chunk", name.c_str());
    m_animChild = 0;
    return;
  }
  m_animOffset = {};
  m_animReservedMat.SetIdentity();
  m_anim.Start(chunk, EngineNow(), loop, speed * AnimFramesPerSecond);
  m_anim.SetFrameStart(float(m_animFirstFrame));
  m_anim.SetFrameEnd(float(m_animLastFrame));
  // The child's placement in its parent's frame now.
  child->GetWorldMatPos(&m_animStartMat, &m_animOffset);
  if (ZGEOM* parent = child->GetParent()) parent->WorldToLocalMatPos(&m_animStartMat, &m_animOffset);
  // The pose at time 0 cancels out.
  ZMat3 firstMat;
  ZVec3 firstPos{};
  m_anim.GetMatPos(m_anim.GetStartTime(), &firstMat, &firstPos);
  m_animOffset = m_animOffset - firstPos;
  Mat3MultiplyTransposed(m_animStartMat, firstMat);
  SetExtraFlags(AnimStartedExtraFlag, AnimStartedExtraFlag);
}

void ZMoveOnSpline::UpdateMatPosAnim() {
  ZGEOM* child = GeomOf(m_animChild);
  if (!child) return;
  ZMat3 keyMat;
  ZVec3 keyPos{};
  float result = m_anim.GetMatPos(EngineNow(), &keyMat, &keyPos);
  ZMat3 mat = m_animStartMat;
  Mat3Multiply(mat, keyMat);
  child->SetMatPos(mat, keyPos + m_animOffset);
  if (result >= 0.0f) return;
  m_animChild = 0;
  ReceiveMessage(m_msgAnimDone, 0, this);
  SysCom->SetSource(ZSRC)->Printf("MOS Anim Done");
}

// Demolition and respawn ------------------------------------------------------------------------------

void ZMoveOnSpline::Respawn(float param) {
  if (ZGEOM* wreck = GeomOf(m_wreck)) wreck->Deactivate();
  m_wreckTimer = -1.0f;
  InitAt(MoveClampParam(param));
  Activate();
  SetHidden(false);
  m_alive = 1;
}

void ZMoveOnSpline::Demolish() {
  u32 self = RefOf(this);
  StopSounds();
  // Copied first: a seer's script may answer by changing the list.
  u32 seers[MaxSeers];
  int count = m_seerCount;
  for (int i = 0; i < count; ++i) seers[i] = m_seers[i];
  for (int i = 0; i < count && RefAlive(self); ++i) OnUnseen(seers[i], m_visibilityValue);
  if (!RefAlive(self)) return;
  m_demolished = 1;
  ShowWreck();
  Deactivate();
  if (ZGEOM* debris = GeomOf(m_debrisGroup)) {
    HandOverToDebris(debris);
  } else {
    m_alive = 0;
  }
  m_wreckTimer = WreckSeconds;
}

void ZMoveOnSpline::ShowWreck() {
  ZGEOM* wreck = GeomOf(m_wreck);
  if (!wreck) return;
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  ZVec3 heading = {mat.r[0].x, 0.0f, mat.r[0].z};
  ZMat3 upright;
  Mat3FromDirection(upright, &heading, nullptr);
  wreck->SetRootTM(upright, pos);
  wreck->Activate();
  AttachWreckTimer(wreck);
  if (auto* parent = dynamic_cast<ZGROUP*>(GetParent())) parent->AddChild(wreck->GetNode());
  PostMessageToRef(m_wreck, m_msgActivate, 0);
}

// The mover is switched off while its wreck stands: the wreck's frames count the wreck timer down.
void ZMoveOnSpline::AttachWreckTimer(ZGEOM* wreck) {
  auto* timer = dynamic_cast<ZGEOM_WreckTimer*>(wreck->FindEvent("WreckTimer"));
  if (!timer) timer = dynamic_cast<ZGEOM_WreckTimer*>(wreck->CreateEvent("ZGEOM_WreckTimer", -1));
  if (timer) timer->SetMover(RefOf(this));
}

// The debris group's pieces become the mover's children, placed where the mover stands.
void ZMoveOnSpline::HandOverToDebris(ZGEOM* debris) {
  SetKeepUpdating(true);
  debris->SetRootTM(m_homeMat, m_homePos);
  debris->Activate();
  auto* group = dynamic_cast<ZGROUP*>(debris);
  if (!group) return;
  SMALLREFTAB pieces;
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling())
    pieces.Add(RefOf(node->GetOwner()));
  for (int i = 0; i < pieces.GetCount(); ++i) {
    ZGEOM* piece = GeomOf(u32(pieces.GetAt(i)));
    if (!piece) continue;
    piece->Activate();
    AddChild(piece->GetNode());
  }
}

// A timer that lands on 0 exactly has run out too.
void ZMoveOnSpline::UpdateWreck() {
  if (m_wreckTimer <= 0.0f) return;
  m_wreckTimer -= FrameSeconds();
  if (m_wreckTimer > 0.0f) return;
  m_wreckTimer = -1.0f;
  if (ZGEOM* wreck = GeomOf(m_wreck)) wreck->Deactivate();
}

void ZMoveOnSpline::Deactivate() {
  if (!GeomOf(m_debrisGroup)) {
    ZGROUP::Deactivate();
    return;
  }
  for (ZBaseGeom* node = GetFirstChild(); node; node = node->GetNextSibling())
    if (ZGEOM* child = node->GetOwner()) child->Deactivate();
  if (ZGEOM* body = GeomOf(m_bodyRef)) {
    body->Activate();
    body->SetHidden(true);
  }
}

// Weapons -------------------------------------------------------------------------------------------------

ZItem* ZMoveOnSpline::CreateWeapon(u32 templateRef, ZGEOM* mount, u32 tag) {
  ZItemTemplate* itemTemplate = ZItem::TemplateOf(templateRef);
  if (!itemTemplate) return nullptr;
  auto* holder = dynamic_cast<ZGROUP*>(mount ? mount : this);
  ZItem* item = itemTemplate->CreateItem(holder ? holder : this, tag);
  if (!item) return nullptr;
  item->Activate();
  item->AttachToOwner(RefOf(this), holder, false);
  item->SetHidden(false);
  return item;
}

void ZMoveOnSpline::OperateWeapon(ZItem* item, const ZVec3& target, const ZMat3& mat, const ZVec3& pos,
                                  bool fire, bool aim) {
  if (!item) return;
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  if (fire) {
    if (weapon) {
      weapon->SetFireMode(FireModeVehicle);
      if (weapon->GetAmmoLeft() == 0) weapon->SetAmmoLeft(RefilledAmmo);
    }
    // An empty chamber takes a round first.
    if (!weapon || !weapon->IsChambered()) {
      item->SetState(IS_EXTRA2, nullptr);
      item->SetState(IS_NORMAL, nullptr);
    }
    if (aim && weapon) weapon->SetAimTarget(target);
    item->SetState(IS_ACTIVATE, nullptr);
  } else {
    item->SetState(IS_NORMAL, nullptr);
  }
  if (ZBaseGeom* node = item->GetNode()) node->SetMatPosQuiet(mat, pos);
}
