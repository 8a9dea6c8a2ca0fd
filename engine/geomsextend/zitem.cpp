/*
 * Runs the life of an item: its state, the geoms copied for that state, where it stands or is
 * held, its owner and its pickup action. A state change travels as a message to HandleSetState,
 * which asks the item's template, drops copies the new state has no place for and lets the
 * template's routines schedule activations. FrameUpdate works off that schedule and the one of
 * removals, and adding an entry to either registers it. Geoms and routines are held by reference
 * and looked up again after calls that may delete them, the item itself included.
 */
#include "engine/geomsextend/zitem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZItem, "ZGROUP", ZItem::TypeId, 0);

namespace {

// Set on an item's tree by the hand that carries it.
constexpr u32 CarriedFlag = ZBaseGeom::TreeHidden;
// A parent with either flag moves with something: items below it stay static.
constexpr u32 DynamicParentFlags = ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup;
// Children that are not drawn with a carried item: inactive, hidden, out of the room lists.
constexpr u32 UndrawnFlags = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists;
// Camera classes carry this type bit; their copies survive the change to IS_ACTIVATE.
constexpr u32 CameraTypeBit = 0x400000;
constexpr u32 ContainerTypeId = 0x1007DA;
constexpr u32 AmmoTypeId = 0x1007D8;
// Spine smoothing: a carried position farther than this from the bone's is pulled to within
// SpinePullTo of it first; the drawn height keeps within SpineHeightSlack of the bone's.
constexpr float SpineJump = 100.0f;
constexpr float SpinePullTo = 10.0f;
constexpr float SpineHeightSlack = 10.0f;
constexpr size_t LabelCapacity = 256;

const char* NameOfRef(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  return geom ? geom->GetShownName() : "<NONAME>";
}

// The live routine a handle names; null for anything else. Handles come back from saved games, so
// the block is taken for a routine only when the database knows it as one.
ZEventBase* RoutineOf(uword handle) {
  // Walks the database's update objects and compares addresses, so the block is not read before it
  // is known to be a routine. The cost grows with the number of such objects.
  ZEngineDataBase* database = EngineDataBase();
  void* block = SysMem && handle && database ? SysMem->RefToPointer(REF(handle)) : nullptr;
  if (!block) return nullptr;
  for (ZEventBase* routine = database->GetFirstUpdateObject(); routine;
       routine = database->GetNextUpdateObject(routine)) {
    if (routine == block) return routine;
  }
  return nullptr;
}

REF HandleOf(ZEventBase* routine) { return SysMem && routine ? SysMem->RefOf(routine) : 0; }

// The first entry of the schedule when its time has come (every entry when now is null); it leaves
// the schedule. False when none is due.
bool TakeDue(SORTLINKREFTAB* schedule, const float* now, uword* ref) {
  // The schedule is kept sorted by time, so looking at the first record is enough: if that one is
  // not due, none behind it is.
  REFTABITER it;
  schedule->StartLoop(&it);
  uword* record = schedule->GetNextRecordNoCheck(&it);
  if (!record || (now && schedule->GetSortValue(record) > *now)) return false;
  *ref = record[0];
  // The entry leaves before the caller acts on it, so work that comes back into the same schedule
  // does not meet it again.
  schedule->RemoveRecord(record);
  return true;
}

// Removes every record of the reference from the table.
void RemoveAll(REFTAB* table, uword ref) {
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    if (record[0] == ref) table->RemoveAt(&it);
  }
}

// The world transform of a frame placed by (mat, pos) inside the frame (inMat, inPos).
void Compose(const ZMat3& mat, const ZVec3& pos, const ZMat3& inMat, const ZVec3& inPos, ZMat3* outMat,
             ZVec3* outPos) {
  // Built in a local matrix so that the outputs may be the same objects as the inputs; the
  // position is finished before the rotation is written, as it still needs the outer frame.
  ZMat3 m;
  Mat3MultiplyTo(m, mat, inMat);
  *outPos = inMat.LocalToParent(pos) + inPos;
  *outMat = m;
}

// The text with its first "%s" replaced by the argument, bounded; nothing else of it is read as a
// format, so a locale text cannot make the label read arguments that are not there.
void ReplaceFirstPlaceholder(const char* text, const char* argument, char* out, size_t capacity) {
  // With the text "Take %s now" and the argument "Key" the result is "Take Key now". A text
  // without the placeholder is copied as it is, and snprintf cuts either result to the capacity.
  const char* at = strstr(text, "%s");
  if (!at) {
    snprintf(out, capacity, "%s", text);
    return;
  }
  snprintf(out, capacity, "%.*s%s%s", int(at - text), text, argument, at + 2);
}

}  // namespace

ZItem::ZItem(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGROUP(info, name, node),
      m_stateCopies(new REFTAB(16, 0)),
      m_reusableCopies(new REFTAB(16, 0)),
      m_removals(new SORTLINKREFTAB(16, 0)),
      m_activations(new SORTLINKREFTAB(16, 0)),
      m_setStateMessage(EngineMessageId("MSG_ITEMSETSTATE")),
      m_availableStatesMessage(EngineMessageId("MSG_GETAVAILABLESTATES")),
      m_setItemMessage(EngineMessageId("MSG_SetItem")) {}

ZItem::~ZItem() {
  // The copies go first, since finding them needs the table that is deleted below.
  DeleteStateCopies();
  delete m_activations;
  delete m_removals;
  delete m_reusableCopies;
  delete m_stateCopies;
}

// Silent on failure, unlike GetTemplate, so it suits places where a missing template is an
// expected case.
ZItemTemplate* ZItem::TemplateOf(u32 ref) {
  ZGEOM* geom = GeomOf(ref);
  return geom && geom->IsKindOf(ZItemTemplate::TypeId) ? dynamic_cast<ZItemTemplate*>(geom) : nullptr;
}

float ZItem::FrameSeconds() {
  // The clock counts 1/1024 of a second: 512 ticks are 0.5 seconds. Without a system interface the
  // time is 0.
  return SysInterface ? float(SysInterface->GetClockTime()) * (1.0f / 1024.0f) : 0.0f;
}

u32 ZItem::TemplateTypeId() { return ZItemTemplate::TypeId; }

// Saved games and properties -----------------------------------------------------------------------

bool ZItem::Save(ZSaveGame* writer) {
  // Load reads the same fields in the same order, activations before removals; a change to one
  // needs the same change in the other.
  if (!ZGROUP::Save(writer)) return false;
  writer->Write(m_state)->Write(m_templateRef)->Write(m_ownerRef)->Write(m_mainGeom);
  writer->Write(m_stateCopies)->Write(m_reusableCopies);
  writer->Write(m_activations)->Write(m_removals);
  return true;
}

bool ZItem::Load(ZLoadGame* reader) {
  if (!ZGROUP::Load(reader)) return false;
  reader->Read(&m_state);
  reader->Read(&m_templateRef);
  reader->Read(&m_ownerRef);
  reader->Read(&m_mainGeom);
  reader->Read(m_stateCopies);
  reader->Read(m_reusableCopies);
  reader->Read(m_activations);
  reader->Read(m_removals);
  // The tables come back as plain references. PostInit resolves them later, when the routines and
  // geoms they name can be looked up.
  return !reader->HasFailed();
}

void ZItem::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  s32 ref = 0;
  block->GetInts(&ref, 1);
  m_templateRef = u32(ref);
  block->NextGroup();
}

// Just the template and owner references are copied. State, main geom, copies and schedules stay
// the new item's own, so that two items never share a state copy.
void ZItem::CopyFrom(ZGEOM* other) {
  ZGROUP::CopyFrom(other);
  auto* source = other && other->IsKindOf(TypeId) ? dynamic_cast<ZItem*>(other) : nullptr;
  if (!source) return;
  m_templateRef = source->m_templateRef;
  m_ownerRef = source->m_ownerRef;
}

// Initialisation -----------------------------------------------------------------------------------

void ZItem::PostInit() {
  // Kept so that each step below can check whether the item still lives: messages sent on the way
  // may delete it, and no member may be touched after that.
  u32 self = RefOf(this);
  ZGROUP::PostInit();
  if (!RefAlive(self)) return;
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Item has no item group - removing item %s", GetShownName());
    delete this;
    return;
  }
  if (!IsTemplateKind(itemTemplate)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Item/ItemTemplate mismatch - removing item %s", GetShownName());
    // The item deletes itself here, so nothing of it may be used afterwards and the return must
    // follow directly.
    delete this;
    return;
  }
  UpdatePickupAction();
  if (!RefAlive(self)) return;
  // The current state is built again: after creation and after a saved game.
  {
    auto values = std::make_unique<CCom>();
    // Sent as a message and not through SetState, which returns early when the wanted state is
    // already the current one.
    values->SetLong("lState", m_state);
    ZMsgRecord<CCom> record(values.get());
    OnMessage(m_setStateMessage, record.Data());
  }
  if (!RefAlive(self)) return;
  // What was scheduled comes in at once, whatever its time.
  uword handle = 0;
  // A null time makes every entry due. The template is looked up anew for each, as a state message
  // may have changed it.
  while (TakeDue(m_activations, nullptr, &handle)) {
    ZEventBase* routine = RoutineOf(handle);
    ZItemTemplate* current = TemplateOf(m_templateRef);
    if (routine && current) current->SendSetState(this, routine->GetOwner());
    if (!RefAlive(self)) return;
  }
  // With an owner already set this returns early, as the owner does not change. Without one it
  // goes on to settle the node's room handling and to enable the pickup action that
  // UpdatePickupAction left disabled.
  AttachToOwner(m_ownerRef, nullptr, true);
  if (!RefAlive(self)) return;
  RegisterUpdates();
  itemTemplate = TemplateOf(m_templateRef);
  ZGEOM* handBox = itemTemplate ? itemTemplate->GetHandBox() : nullptr;
  // Falls back to the template's hand box, but not when the template names itself as that box.
  if (!GetMainGeom() && handBox && handBox != itemTemplate) m_mainGeom = RefOf(handBox);
}

void ZItem::RegisterUpdates() { AddClassCall(EVENT_FRAME, 0); }

bool ZItem::IsTemplateKind(ZItemTemplate* itemTemplate) {
  // The type ids must be equal; being derived from the expected type is not enough, and PostInit
  // removes an item whose template fails this.
  return itemTemplate && itemTemplate->GetTypeId() == TemplateTypeId();
}

// Template -----------------------------------------------------------------------------------------

ZItemTemplate* ZItem::GetTemplate() {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate)
    SysCom->SetSource(ZSRC)->Printf("ERROR: Item %s does not have a Item template", GetShownName());
  return itemTemplate;
}

u32 ZItem::SetTemplate(u32 ref) {
  u32 previous = m_templateRef;
  if (!TemplateOf(ref)) {
    ref = 0;
    SysCom->SetSource(ZSRC)->Printf("No ItemTemplate for %s", GetShownName());
  }
  // Copies made for the old template are deleted before the reference changes. A reference that is
  // no item template is stored as 0.
  DeleteStateCopies();
  m_templateRef = ref;
  SetState(IS_NORMAL, nullptr);
  return previous;
}

// States -------------------------------------------------------------------------------------------

bool ZItem::SetState(s32 state, CCom* values) {
  // Asking for the current state is a success that does nothing: no message goes out and no copy
  // is rebuilt.
  if (state == m_state) return true;
  if (ZBaseGeom* node = GetNode()) {
    const bool active = !node->Has(ZBaseGeom::Inactive);
    // Hiding is done by deactivating the node, and any other state wakes it again.
    if (state == IS_HIDE && active) Deactivate();
    if (state != IS_HIDE && !active) Activate();
  }
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate || !itemTemplate->HasState(state, nullptr)) return false;
  std::unique_ptr<CCom> own;
  if (!values) {
    own = std::make_unique<CCom>();
    values = own.get();
  }
  values->SetLong("lState", state);
  ZMsgRecord<CCom> record(values);
  OnMessage(m_setStateMessage, record.Data());
  // True means that the request was sent; whether the template accepted it shows in m_state.
  return true;
}

void* ZItem::OnMessage(u32 message, uword data) {
  // Without a template even the item's own messages go to the base class, which is why
  // HandleSetState can use the template without a test.
  if (!TemplateOf(m_templateRef)) return ZGROUP::OnMessage(message, data);
  CCom* values = ZMsgRecord<CCom>::From(data);
  if (message == m_setStateMessage) {
    if (values) HandleSetState(values);
    return nullptr;
  }
  if (message == m_availableStatesMessage) {
    if (values) {
      std::unique_ptr<REFTAB> states(TemplateOf(m_templateRef)->GetAvailableStates());
      values->SetRefTabTyped("grftAvailableStates", states.get(), -1);
    }
    return nullptr;
  }
  return ZGROUP::OnMessage(message, data);
}

void ZItem::HandleSetState(CCom* values) {
  u32 self = RefOf(this);
  values->SetLongTyped("rItem", s32(self), COMTYPE_GEOMREF);
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate->AcceptStateRequest(values)) return;
  // Read back after the template has seen the request, so the state it leaves in the values is the
  // one that counts. It is stored before the copies are sorted out and the routines run.
  values->GetLongValue("lState", &m_state);
  DropCopiesOutside(m_state);
  // Each item-state routine of the new state names its animation and schedules its activation.
  itemTemplate->RequestAnimName(values);
  // Activations scheduled for now start in this same call and do not wait for the next frame.
  if (RefAlive(self)) RunActivations();
}

void ZItem::DropCopiesOutside(s32 state) {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  // Deletion waits until the loop is over, so that the table is not changed by a copy's end while
  // it is being walked.
  REFTAB doomed(16, 0);
  REFTABITER it;
  m_stateCopies->StartLoop(&it);
  while (uword* record = m_stateCopies->GetNextRecordNoCheck(&it)) {
    ZGEOM* copy = GeomOf(u32(record[0]));
    if (!copy) {
      m_stateCopies->RemoveAt(&it);
      continue;
    }
    // A copy stays when the template has a routine for this state under the copy's name.
    if (itemTemplate && itemTemplate->HasState(state, copy->GetShownName())) continue;
    if ((copy->GetTypeId() & CameraTypeBit) && state == IS_ACTIVATE) continue;
    doomed.Add(record[0]);
  }
  for (int i = 0; i < doomed.GetCount(); ++i) {
    u32 ref = u32(doomed.GetAt(i));
    // Taken out of both tables before the geom is deleted. A removal still scheduled for it does
    // no harm, since RunRemovals skips references that no longer resolve.
    m_reusableCopies->TryRemove(ref);
    m_stateCopies->TryRemove(ref);
    delete GeomOf(ref);
  }
}

void ZItem::DeleteStateCopies() {
  REFTAB copies(16, 0);
  // The references are moved to a local table and the member is cleared first, so nothing reached
  // through the deletions finds a half-deleted list.
  for (int i = 0; i < m_stateCopies->GetCount(); ++i) copies.Add(m_stateCopies->GetAt(i));
  m_stateCopies->Clear();
  for (int i = 0; i < copies.GetCount(); ++i) delete GeomOf(u32(copies.GetAt(i)));
}

void ZItem::ForgetCopy(u32 ref) {
  RemoveAll(m_reusableCopies, ref);
  RemoveAll(m_stateCopies, ref);
  RemoveAll(m_removals, ref);
}

// Hands a copy over to the caller: it leaves all three tables, which also cancels its scheduled
// removal, and the item no longer deletes it. Names are compared without regard to case, and dead
// references are cleared on the way.
ZGEOM* ZItem::TakeReusableCopy(const char* name) {
  if (!name) return nullptr;
  REFTABITER it;
  m_reusableCopies->StartLoop(&it);
  while (uword* record = m_reusableCopies->GetNextRecordNoCheck(&it)) {
    ZGEOM* copy = GeomOf(u32(record[0]));
    if (!copy) {
      m_reusableCopies->RemoveAt(&it);
      continue;
    }
    if (StrCmpNoCase(copy->GetShownName(), name) != 0) continue;
    ForgetCopy(u32(record[0]));
    return copy;
  }
  return nullptr;
}

// Schedules ----------------------------------------------------------------------------------------

void ZItem::ScheduleActivation(ZEventBase* routine, float time) {
  // The routine is kept as a handle, not as a pointer, because it may be gone by the time the
  // entry falls due.
  REF handle = HandleOf(routine);
  if (!handle) return;
  m_activations->AddSorted(handle, time, 2);
  RegisterUpdates();
}

void ZItem::ScheduleRemoval(ZGEOM* copy, float time) {
  u32 ref = RefOf(copy);
  if (!ref) return;
  m_removals->AddSorted(ref, time, 2);
  RegisterUpdates();
}

void ZItem::RunActivations() {
  // The time is read once, so a long chain of activations does not move its own limit. An entry
  // added meanwhile with a time up to this one still runs in this loop.
  const float now = FrameSeconds();
  u32 self = RefOf(this);
  uword handle = 0;
  while (TakeDue(m_activations, &now, &handle)) {
    ZEventBase* routine = RoutineOf(handle);
    ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
    if (routine && itemTemplate) itemTemplate->SendSetState(this, routine->GetOwner());
    // The state message may have deleted the item, and the loop condition would then read a member
    // of it.
    if (!RefAlive(self)) return;
  }
}

void ZItem::RunRemovals() {
  const float now = FrameSeconds();
  uword ref = 0;
  while (TakeDue(m_removals, &now, &ref)) {
    ZGEOM* copy = GeomOf(u32(ref));
    if (!copy) continue;
    // The copy is forgotten before it is deleted, so that no table still names it while its
    // destructor runs.
    ForgetCopy(u32(ref));
    delete copy;
  }
}

void ZItem::FrameUpdate() {
  // Tested before the work, so the call is dropped one frame after the last entry is done. An
  // entry scheduled during this frame's work registers the call again.
  if (!m_activations->GetCount() && !m_removals->GetCount()) DisableClassCall(EVENT_FRAME);
  u32 self = RefOf(this);
  // Removals come first, so a copy whose time is over is gone before new activations look for
  // their geoms.
  RunRemovals();
  if (RefAlive(self)) RunActivations();
}

// Main geom and placement --------------------------------------------------------------------------

u32 ZItem::SetMainGeom(u32 ref) {
  u32 previous = m_mainGeom;
  m_mainGeom = ref;
  return previous;
}

void ZItem::GetMainGeomLocalTransform(ZMat3* mat, ZVec3* pos) {
  mat->SetIdentity();
  *pos = {};
  ZGEOM* main = GetMainGeom();
  ZBaseGeom* node = main ? main->GetNode() : nullptr;
  // An item that is its own main geom, or has none, keeps the identity placement set above.
  if (!node || main == this) return;
  ZGEOM* parent = main->GetParent();
  // A box of the template stands where it would on the item; a copy is the item's child.
  if (parent == this || (parent && RefOf(parent) == m_templateRef)) {
    *mat = node->GetMat();
    *pos = node->GetPos();
    return;
  }
  // A main geom below some other parent has to go through the world to reach the item's frame.
  main->GetWorldMatPos(mat, pos);
  WorldToLocalMatPos(mat, pos);
}

void ZItem::GetMainGeomTransform(ZMat3* mat, ZVec3* pos) {
  ZMat3 localMat, itemMat;
  ZVec3 localPos, itemPos;
  GetMainGeomLocalTransform(&localMat, &localPos);
  GetWorldMatPos(&itemMat, &itemPos);
  Compose(localMat, localPos, itemMat, itemPos, mat, pos);
}

void ZItem::GetHoldTransform(ZMat3* mat, ZVec3* pos) {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  // An item that is not carried is held nowhere, so its main geom's own placement is the answer.
  if (!node->Has(CarriedFlag)) {
    GetMainGeomTransform(mat, pos);
    return;
  }
  // Carried: the owner places the item's node on its bone; an item inside a container is placed
  // where its container is.
  ZGEOM* owner = GetOwner();
  ZBaseGeom* placed = node;
  // Goes up one level: the container's node is the one to look for on the character, and the
  // container's owner is that character.
  if (owner && owner->IsKindOf(ContainerTypeId)) {
    placed = owner->GetNode();
    auto* container = dynamic_cast<ZItem*>(owner);
    owner = container ? container->GetOwner() : nullptr;
  }
  auto* character = dynamic_cast<ZLNKOBJ*>(owner);
  ZMat3 boneMat;
  ZVec3 bonePos;
  // On failure the outputs are left untouched, so callers such as PlaySound fill them with a
  // usable placement first.
  if (!character || !placed || !character->ForwardBone5(placed, &boneMat, &bonePos)) return;
  character->LocalToWorldMatPos(&boneMat, &bonePos);
  *mat = boneMat;
  *pos = bonePos;
}

void ZItem::GetHoldTransformOf(ZGEOM* part, ZMat3* mat, ZVec3* pos) {
  ZMat3 mainMat, partMat, holdMat;
  ZVec3 mainPos, partPos, holdPos;
  GetMainGeomTransform(&mainMat, &mainPos);
  part->GetWorldMatPos(&partMat, &partPos);
  // Preset with the main geom's placement, which then stands if GetHoldTransform writes nothing;
  // the part ends up where it really is.
  holdMat = mainMat;
  holdPos = mainPos;
  GetHoldTransform(&holdMat, &holdPos);
  // The part relative to the main geom, then carried where the main geom is held.
  ZMat3 relativeMat;
  Mat3MultiplyTransposedTo(relativeMat, partMat, mainMat);
  ZVec3 relativePos = mainMat.ParentToLocal(partPos - mainPos);
  Compose(relativeMat, relativePos, holdMat, holdPos, mat, pos);
}

ZItem* ZItem::CarryingItemOf(ZGEOM* geom) {
  for (ZGEOM* at = geom; at; at = at->GetParent()) {
    if (!at->IsKindOf(TypeId)) continue;
    ZBaseGeom* node = at->GetNode();
    // The search ends at the nearest item, the geom itself included. If that one is not carried
    // the answer is null, even when an item further up is.
    return node && node->Has(CarriedFlag) ? dynamic_cast<ZItem*>(at) : nullptr;
  }
  return nullptr;
}

// Turns the question round: given where the main geom should be, it finds where the item must
// stand. With no rotation, a main geom at (0, 0, 5) on the item and a target of (10, 0, 0), the
// item goes to (10, 0, -5).
void ZItem::PlacementFor(const ZMat3& mat, const ZVec3& pos, ZMat3* itemMat, ZVec3* itemPos) {
  ZMat3 localMat, inverse;
  ZVec3 localPos;
  GetMainGeomLocalTransform(&localMat, &localPos);
  // The transpose serves as the inverse, which holds for a pure rotation; a scaled main geom would
  // be placed wrongly.
  Mat3Transpose(inverse, localMat);
  Mat3MultiplyTo(*itemMat, inverse, mat);
  *itemPos = pos - itemMat->LocalToParent(localPos);
}

void ZItem::SetWorldTransform(const ZMat3& mat, const ZVec3& pos) {
  ZMat3 m = mat;
  ZVec3 p = pos;
  WorldToParentMatPos(&m, &p);
  SetMatPos(m, p);
}

void ZItem::PlaceAt(const ZMat3& mat, const ZVec3& pos) {
  ZMat3 itemMat;
  ZVec3 itemPos;
  PlacementFor(mat, pos, &itemMat, &itemPos);
  SetWorldTransform(itemMat, itemPos);
}

ZVec3 ZItem::SmoothSpinePosition(const ZVec3& pos) {
  // The kept position moves half the way to the bone at each call. A gap of 40 becomes 20; a gap
  // of 200 is first cut to 10 and ends at 5, so a sudden move of the bone leaves no long trail.
  ZVec3 gap = m_carriedPos - pos;
  float distance = gap.Length();
  if (distance > SpineJump) m_carriedPos = pos + gap * (SpinePullTo / distance);
  m_carriedPos = (m_carriedPos + pos) * 0.5f;
  return m_carriedPos;
}

bool ZItem::PlaceAttached(int bone, const ZMat3& mat, const ZVec3& pos) {
  ZMat3 itemMat;
  ZVec3 itemPos;
  PlacementFor(mat, pos, &itemMat, &itemPos);
  if (bone == SpineBone) itemPos = SmoothSpinePosition(itemPos);
  SetWorldTransform(itemMat, itemPos);
  return true;
}

ZVec3 ZItem::SmoothSpineDrawOffset(const ZVec3& pos, ZGEOM* carrier) {
  if (!m_carriedDrawn) {
    m_carriedDrawn = true;
    // The first draw has no earlier position to lag behind, so it takes the bone's as it is.
    m_carriedPos = pos;
    return pos;
  }
  // In the carrier's frame the height lags, held within a slack of the bone's; the rest follows.
  ZVec3 fresh = carrier->WorldToLocalPoint(pos);
  ZVec3 kept = carrier->WorldToLocalPoint(m_carriedPos);
  ZVec3 target = fresh;
  // With the bone at height 100 and the kept position at 80, the target is 90, and the average
  // with the bone's position below gives 95.
  target.y = std::clamp(kept.y, fresh.y - SpineHeightSlack, fresh.y + SpineHeightSlack);
  m_carriedPos = (carrier->LocalToWorldPoint(target) + pos) * 0.5f;
  return m_carriedPos;
}

bool ZItem::DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                         u32 flags) {
  ZBaseGeom* root = GetNode();
  if (!root) return true;
  ZVec3 at = pos;
  if (bone == SpineBone && carrier) at = SmoothSpineDrawOffset(pos, carrier);
  for (ZBaseGeom* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    // Just direct children that have a primitive are drawn; groups are passed over and their
    // contents are not visited.
    if (!child->GetPrimitive() || (owner && owner->IsGroup()) || child->Has(UndrawnFlags)) continue;
    if (!child->Has(CarriedFlag)) {
      // The hands mark the whole tree before it is drawn on a bone: an unmarked node is a fault of
      // theirs; it is not drawn.
      SysCom->SetSource(ZSRC)->Printf("ERROR: %s is drawn on a bone without the carried mark",
                                      owner ? owner->GetShownName() : "<NONAME>");
      Z_FAIL("the hands mark what they carry before it is drawn on a bone");
      continue;
    }
    ZMat3 childMat;
    ZVec3 childPos;
    // The child's placement on the item is set into the bone's frame for drawing alone; the nodes
    // themselves are not moved.
    Compose(child->GetMat(), child->GetPos(), mat, at, &childMat, &childPos);
    if (view) view->DrawCarriedNode(child, childMat, childPos, flags | CarriedDrawFlag);
  }
  return true;
}

// Owners -------------------------------------------------------------------------------------------

ZGEOM* ZItem::GetOwner() { return GeomOf(m_ownerRef); }

u32 ZItem::AttachToOwner(u32 ownerRef, ZGROUP* parent, bool notify) {
  u32 previous = m_ownerRef;
  ZBaseGeom* node = GetNode();
  if (ownerRef != previous && previous && node && node->Has(CarriedFlag)) {
    SysCom->SetSource(ZSRC)->Printf("Item %s not detached from old owner %s before attached to new owner %s",
                                    GetShownName(), NameOfRef(previous), NameOfRef(ownerRef));
    Z_FAIL("an item leaves its old owner before it joins a new one");
    // A hand still holds it: moving it to another owner would leave that hand holding an item
    // that is not its owner's.
    return previous;
  }
  // The same owner again needs no work. Having no owner before and after goes on, so that a loose
  // item still gets its parent, its room handling and its pickup action.
  if (ownerRef == previous && ownerRef) return previous;
  u32 self = RefOf(this);
  if (notify && ownerRef != previous) {
    // Both owners hear of the change while m_ownerRef still names the old one.
    NotifyOwners(previous, ownerRef);
    // An owner may delete the item while it takes the notice.
    if (!RefAlive(self)) return previous;
  }
  // A reference that no longer resolves is stored as no owner, which also lets the item be picked
  // up again below.
  m_ownerRef = GeomOf(ownerRef) ? ownerRef : 0;
  MoveUnder(parent);
  EnablePickupAction(!m_ownerRef);
  return previous;
}

void ZItem::NotifyOwners(u32 oldOwner, u32 newOwner) {
  u32 item = RefOf(this);
  // The old owner is told first, so the item has left one inventory before it enters the next.
  if (ZGEOM* old = GeomOf(oldOwner))
    SendMessage(old, EngineMessageId("MSG_REMOVEITEMFROMINVENTORY"), uword(item));
  if (ZGEOM* next = GeomOf(newOwner))
    SendMessage(next, EngineMessageId("MSG_ADDITEMTOINVENTORY"), uword(item));
}

void ZItem::MoveUnder(ZGROUP* parent) {
  ZGEOM* current = GetParent();
  // A null parent means staying where it is; the flags below are still brought in line with the
  // present parent.
  if (!parent) parent = dynamic_cast<ZGROUP*>(current);
  ZBaseGeom* node = GetNode();
  if (!parent || !node) return;
  ZBaseGeom* parentNode = parent->GetNode();
  if (parentNode && parentNode->Has(DynamicParentFlags)) {
    // It moves with its parent: no rooms of its own.
    if (node->Has(ZBaseGeom::Dynamic)) {
      // Room handling is dropped before the dynamic flag, and both before the move under the new
      // parent. The other branch below builds them up in the reverse order, after the move.
      node->SetRoomAssign(false);
      node->SetDynamic(false);
    }
    if (parent != current) parent->AddChildGeom(this, false, true);
    return;
  }
  if (parent != current) parent->AddChildGeom(this, false, true);
  node->SetDynamic(true);
  node->SetRoomAssign(true);
}

// Pickup action ------------------------------------------------------------------------------------

CAction* ZItem::GetAction(s32 id) {
  auto* first = dynamic_cast<CAction*>(FindEvent("Action"));
  return first ? first->FindAction(nullptr, 0, id, 0) : nullptr;
}

bool ZItem::OffersPickup() {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  return itemTemplate && itemTemplate->GetHands() != IH_NONE;
}

bool ZItem::IsPickupEnabled() {
  CAction* action = PickupAction();
  return action && !action->IsDisabled();
}

void ZItem::EnablePickupAction(bool on) {
  // An item whose template needs no hands is left alone, so an action it may have is neither
  // enabled nor disabled here.
  if (!OffersPickup()) return;
  CAction* action = PickupAction();
  if (!action) return;
  if (on) {
    action->Enable();
  } else {
    action->Disable();
  }
}

s32 ZItem::PickupPriority(ZItemTemplate* itemTemplate) {
  const bool ammunition = IsKindOf(AmmoTypeId);
  s32 priority =
      itemTemplate->GetHands() == IH_TWOHANDED ? (ammunition ? 200 : 195) : (ammunition ? 205 : 200);
  if (itemTemplate->GetSize() == ITEMSIZE_LARGE) priority -= 5;
  return priority;
}

void ZItem::PickupLabel(ZItemTemplate* itemTemplate, char* label, size_t capacity) {
  ZEngineDataBase* database = EngineDataBase();
  const char* key = itemTemplate->GetShownName();
  const char* shortName = database ? database->GetLocaleText("Items/ShortNames", key) : nullptr;
  const char* text = database ? database->GetLocaleText("AllLevels/Actions", "Pickup") : nullptr;
  // Each text has its own fallback: the plain word when the action text is missing, the template's
  // name when the short name is.
  ReplaceFirstPlaceholder(text ? text : "Pickup", shortName ? shortName : key, label, capacity);
}

void ZItem::UpdatePickupAction() {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate) return;
  char label[LabelCapacity];
  PickupLabel(itemTemplate, label, sizeof label);
  if (CAction* action = PickupAction()) {
    // An action that already exists, as after a loaded game, gets fresh texts and keeps its
    // priority and its enabled or disabled state.
    action->SetTexts(label, label);
    return;
  }
  const s32 priority = PickupPriority(itemTemplate);
  CAction* action = GetAction(PreparedPickupActionId);
  if (action) {
    action->SetTexts(label, label);
    // An action prepared under the other id is taken over: with the new id PickupAction can find
    // it from now on.
    action->SetId(PickupActionId);
    action->SetActionPriority(priority);
  } else {
    action = CAction::AttachToGeom(this, label, label, PickupActionId, 0, 0, priority, 0);
  }
  // Starts disabled; AttachToOwner enables it once the item is known to have no owner.
  if (action) action->Disable();
}

// Sounds and children ------------------------------------------------------------------------------

u32 ZItem::PlaySound(u32 sound) {
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  // Overwrites the item's own placement when a held one is found; otherwise the values from the
  // line before remain.
  GetHoldTransform(&mat, &pos);
  ZGEOM* owner = GetOwner();
  // The sound belongs to the owner's parent when there is one, otherwise to the item, and the
  // placement is converted into that geom's frame to match.
  ZGEOM* source = owner && owner->GetParent() ? owner->GetParent() : this;
  source->WorldToLocalMat(&mat);
  return source->AddSound3D(&mat, source->WorldToLocalPoint(pos), sound, 0, uword(m_ownerRef), 0);
}

ZGEOM* ZItem::ResetChildren(const char* className) {
  DeleteChildren();
  // A null class name just empties the item. Otherwise the new geom is found as the first child,
  // which works because the old children are gone.
  if (!className) return nullptr;
  CreateChild("NewObject", className, false, true);
  ZBaseGeom* first = GetFirstChild();
  return first ? first->GetOwner() : nullptr;
}
