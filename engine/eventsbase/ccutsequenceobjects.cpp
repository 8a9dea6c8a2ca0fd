// CCutSequenceList: the objects of the members. An object is found by name among a member's
// entries and used where it stands (borrowed), replaced by the level's substitute, or copied from an
// inactive template (a duplicate). Both tables count the members using each object; the last one
// to end gives it back: a borrowed object is restored, a copy deleted (unless it asks to stay).
#include <cstring>
#include <string>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/eventsbase/zgeommatposanim.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Compares without regard to case. A null geom, an unnamed geom or a null name gives false, so
// callers pass what GeomOf returns without testing it first.
bool NameIs(ZGEOM* geom, const char* name) {
  return geom && geom->GetName() && name && StrCmpNoCase(geom->GetName(), name) == 0;
}

// Returns a string of its own because the zstring that GetName fills ends with this function. A
// null geom gives "NULL", which keeps the result printable.
std::string FullName(ZGEOM* geom) {
  if (!geom) return "NULL";
  zstring name;
  geom->GetName(&name, true);
  return name.c_str();
}

// Adds a record of the key to the table and fills it.
void AddRecord(REFTAB* table, u32 key, u32 flag, u32 source, u32 restore) {
  // The count starts at 1 for the member that is taking the object now. TakeHeld raises it for
  // further members and ReleaseMember lowers it, giving the object back at 0.
  uword* record = table->Add(key);
  record[CCutSequenceList::WordFlag] = flag;
  record[CCutSequenceList::WordCount] = 1;
  record[CCutSequenceList::WordSource] = source;
  record[CCutSequenceList::WordRestore] = restore;
}

void SetHandItemsHidden(ZLNKWHANDS* hands, bool hidden) {
  if (ZItem* item = hands->GetFirstHandItem()) item->SetHidden(hidden);
  if (ZItem* item = hands->GetSecondHandItem()) item->SetHidden(hidden);
}

// The item a character is given: the geom itself, or the first item below it.
ZItem* ItemOf(ZGEOM* geom) {
  // The geom itself wins over items below it. Otherwise node serves as the cursor of the walk,
  // starting at the geom's own node, and the first ZItem met is returned. Null when there is none.
  if (auto* item = dynamic_cast<ZItem*>(geom)) return item;
  if (!geom) return nullptr;
  ZBaseGeom* node = geom->GetNode();
  for (geom->GetNextChild(&node); node; geom->GetNextChild(&node)) {
    if (auto* item = dynamic_cast<ZItem*>(node->GetOwner())) return item;
  }
  return nullptr;
}

// The system's blood setting ("NoBlood" clears it).
bool BloodShown() { return !SysInterface || SysInterface->GetSettings().blood; }

// Null without an engine database. GetObject tests the parent before copying for that reason.
ZGROUP* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

// Finding ------------------------------------------------------------------------------------------

u32 CCutSequenceList::GetObject(const char* name, ZLIST* candidates, const CutSequenceInfoRecord* info) {
  // Tries the sources in a fixed order: an object already held, the entry itself, a substitute,
  // then a copy. Whichever succeeds has left a record in one of the two tables, which is how the
  // object is found again when it is given back.
  if (!name || !candidates) return 0;
  // Must come before the search of the candidates. Otherwise a second member naming the same
  // object would borrow or copy it again instead of sharing the one in use.
  if (u32 held = TakeHeld(name)) return held;
  for (int i = 0; i < candidates->GetMemberCount(); ++i) {
    ZGEOM* candidate = ZGEOM::GeomOf(candidates->GetMember(i));
    if (!NameIs(candidate, name)) continue;
    // With blood switched off, an entry carrying this event is left out on purpose, so the search
    // ends without the message about an object not found.
    if (!BloodShown() && candidate->FindEvent("CutSeqBlood")) return 0;
    // An active entry is used where it stands. Only an inactive one counts as a template to copy,
    // unless the list is set to use its objects in place.
    if (m_useObjectsInPlace || !candidate->GetNode()->Has(ZBaseGeom::Inactive))
      return UseInPlace(candidate, info);
    // The parent of a copy is settled in three steps: the root group by default, the substitute's
    // group when UseSubstitute hid a substitute, and the mirrored destination group over both when
    // m_useDestGroup is set.
    ZGROUP* parent = RootGroup();
    if (ZGEOM* substitute = ZGEOM::GeomOf(FindSubstitute(ZGEOM::RefOf(candidate)))) {
      if (u32 used = UseSubstitute(candidate, substitute, info, &parent)) return used;
    }
    if (m_useDestGroup) parent = DestParentFor(candidate);
    if (!parent) return 0;
    bool deletedItself = false;
    const u32 copy = CopyTemplate(candidate, parent, &deletedItself);
    // A copy that failed for another reason returns 0 here and ends the search. Only one that
    // deleted itself while being set up is reported and lets the loop try a later entry of the
    // same name.
    if (!deletedItself) return copy;
    SysCom->SetSource(ZSRC)->Printf(
        "Hvad fanden| Et objekt i en cutsekvens har slettet sig selv (Måske en lyd?)");
  }
  SysCom->SetSource(ZSRC)->Printf("CCutSequenceList::GetObject(%s) - Unable to find %s",
                                  FullName(GetAttachedGeom()).c_str(), name);
  return 0;
}

// Matches on the name of the held object, copies first, and counts the caller as one more user.
// Each successful call therefore needs its own release: two members sharing an object bring the
// count to 2, and the first release leaves it at 1.
u32 CCutSequenceList::TakeHeld(const char* name) {
  for (REFTAB* table : {m_duplicates, m_borrowed}) {
    for (int i = 0; i < table->GetCount(); ++i) {
      uword* record = table->GetRecordAt(i);
      if (!NameIs(ZGEOM::GeomOf(u32(record[0])), name)) continue;
      ++record[WordCount];
      return u32(record[0]);
    }
  }
  return 0;
}

// The substitute, when there is one, is used in the entry's stead. The record is then keyed by the
// substitute, with the entry kept as the source.
u32 CCutSequenceList::UseInPlace(ZGEOM* candidate, const CutSequenceInfoRecord* info) {
  const u32 source = ZGEOM::RefOf(candidate);
  ZGEOM* object = ZGEOM::GeomOf(FindSubstitute(source));
  if (!object) object = candidate;
  const u32 ref = ZGEOM::RefOf(object);
  const bool inactive = object->GetNode()->Has(ZBaseGeom::Inactive);
  // Recorded before the object is activated, since its init code may do anything, including
  // deleting it. WordRestore holds 1 for an object that was inactive, which makes RestoreObject
  // deactivate it again.
  AddRecord(m_borrowed, ref, info ? info->keepPosition : 0, source, inactive ? 1 : 0);
  if (inactive) {
    object->Activate();
    object->CallEvent(EVENT_INIT, 0, 0, GetAttachedGeom());
    // The object may have deleted itself during its init. Its record stays, and RestoreObject
    // passes over a reference that no longer resolves.
    if (!ZGEOM::RefAlive(ref)) return 0;
  }
  // For a group holding a character, the character is told of the start rather than the group.
  // RestoreObject picks its target the same way.
  ZGEOM* character = FindIKObject(object);
  (character ? character : object)->StartCutSequence();
  object->ReceiveMessage(EngineMessageId("RunOffScreen"), 1, GetAttachedGeom());
  return ZGEOM::RefAlive(ref) ? ref : 0;
}

u32 CCutSequenceList::UseSubstitute(ZGEOM* candidate, ZGEOM* substitute, const CutSequenceInfoRecord* info,
                                    ZGROUP** parent) {
  // Returns the substitute when it can play the part itself. A return of 0 tells GetObject to copy
  // the template, with parent changed to the substitute's group if it has one.
  const u32 source = ZGEOM::RefOf(candidate);
  const u32 ref = ZGEOM::RefOf(substitute);
  // A gate is not copied: it is opened for the sequence and put back as it was at the end.
  if (auto* gate = dynamic_cast<ZGATE*>(substitute)) {
    // Read before opening. The state goes into WordFlag, from which DeleteDuplicate decides
    // whether to open or close the gate afterwards.
    const bool wasOpen = gate->IsOpen();
    gate->Open();
    AddRecord(m_duplicates, ref, wasOpen ? 1 : 0, source, 0);
    return ref;
  }
  // Playing the part needs an IK linked object on both sides, because the template's animation
  // sets are copied to the substitute. If either is missing, the substitute is hidden and a copy
  // is made; RevealSubstitutes shows it again when that copy goes.
  ZIKLNKOBJ* original = FindIKObject(candidate);
  ZIKLNKOBJ* character = FindIKObject(substitute);
  if (!original || !character) {
    // The copy takes the substitute's place for the sequence.
    substitute->SetHidden(true);
    if (auto* group = dynamic_cast<ZGROUP*>(substitute->GetParent())) *parent = group;
    return 0;
  }
  if (info && info->kill) GetAttachedGeom()->SendMessage(character, EngineMessageId("Msg_InstantDeath"), 0);
  character->StartCutSequence();
  character->CopyAnimSetsFrom(original);
  auto* player = dynamic_cast<ZPlayer*>(character);
  // The player keeps control only if the list does not ask for the lock and the record has
  // keepPosition set. Without an info record he is locked. The list names checked below lock him
  // in any case.
  if (player && (m_lockPlayer || !(info && info->keepPosition))) LockPlayer(player);
  if (player && player->IsLinkTargetActive()) player->ReleaseLinkTarget(0.0f, nullptr);
  if (player && IsLockingListName()) LockPlayer(player);
  // WordRestore is 0, so this substitute is not deactivated at the end. WordFlag is filled in
  // below once the info record is known to exist.
  AddRecord(m_borrowed, ref, 0, source, 0);
  if (info) {
    if (info->hideHandItems) {
      if (auto* hands = dynamic_cast<ZLNKWHANDS*>(substitute)) {
        SetHandItemsHidden(hands, true);
      } else {
        SysCom->SetSource(ZSRC)->Printf(
            "Warning: in cutsequence %s, HideObjsInHand is true for an object that is not a ZLNKWHANDS",
            (FullName(substitute) + " " + FullName(GetAttachedGeom())).c_str());
      }
    }
    // With keepPosition set, RestoreObject leaves the character where the sequence brought him.
    if (uword* record = m_borrowed->FindRecord(ref)) record[WordFlag] = info->keepPosition;
  }
  substitute->SetHidden(false);
  return ref;
}

void CCutSequenceList::LockPlayer(ZGEOM* character) {
  // One lock per list: the list gives back the one it holds.
  auto* player = dynamic_cast<ZPlayer*>(character);
  // Lets the two lock conditions in UseSubstitute both apply without locking twice. RestoreObject
  // unlocks once, so a second lock would leave the player without control.
  if (!player || m_playerLocked) return;
  m_playerLocked = true;
  player->LockControl();
}

bool CCutSequenceList::IsLockingListName() const {
  const char* name = GetAttachedGeom()->GetName();
  if (!name) return false;
  // The first name is compared without regard to case; the other three must match exactly.
  // Renaming one of these list geoms in the level drops its forced lock.
  return StrCmpNoCase(name, "C4_3ExitCutSequenceList") == 0 ||
         strcmp(name, "C3_3ExitCutSequenceVanguardList") == 0 || strcmp(name, "C23VGExitCSList") == 0 ||
         strcmp(name, "C2_2EscapeCutSequenceList") == 0;
}

// Falls back to the root group when the destination group cannot be resolved. It may still return
// null if the parent chain cannot be mirrored, and GetObject then makes no copy.
ZGROUP* CCutSequenceList::DestParentFor(ZGEOM* candidate) {
  EnsureDestGroup();
  auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_destGroup));
  if (!group) return RootGroup();
  ZGROUP* parent = group->MirrorParentChain(candidate);
  // The mirrored group is activated so that the copy does not end up under an inactive parent.
  if (parent) parent->Activate();
  return parent;
}

u32 CCutSequenceList::CopyTemplate(ZGEOM* candidate, ZGROUP* parent, bool* deletedItself) {
  ZGEOM* copy = candidate->DuplicateInto(parent, nullptr, nullptr, nullptr, true);
  if (!copy) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: CutSequence %s unable to duplicate geom %s",
                                    GetAttachedGeom()->GetShownName(), candidate->GetShownName());
    return 0;
  }
  // Initialise, Activate and the message below all run the copy's own code, which may delete it.
  // The reference is kept to test for that after each of them, before the pointer is used again.
  const u32 ref = ZGEOM::RefOf(copy);
  ZGEOM* position = ZGEOM::GeomOf(m_posObject);
  ZMat3 mat;
  ZVec3 pos;
  // With a position object, the template's local placement is read as relative to that object.
  // Without one, the template's world placement is used as it is.
  if (position) {
    mat = candidate->GetNode()->GetMat();
    pos = candidate->GetNode()->GetPos();
    position->LocalToWorldMatPos(&mat, &pos);
  } else {
    candidate->GetWorldMatPos(&mat, &pos);
  }
  // Placed, and its animation based, before Initialise, so the copy's start-up code already sees
  // the final placement.
  PlaceObjectAt(copy, mat, pos);
  BaseMatPosAnim(copy, candidate, position);
  if (!copy->Initialise() || !ZGEOM::RefAlive(ref)) {
    *deletedItself = true;
    return 0;
  }
  PrepareCopyNodes(copy);
  copy->Activate();
  if (!ZGEOM::RefAlive(ref)) {
    *deletedItself = true;
    return 0;
  }
  const bool environment = dynamic_cast<ZENVIRONMENT*>(copy) != nullptr;
  // Read before the template is activated below. For an environment, the template is switched on
  // along with the copy, and WordRestore is 1 if it was on already. DeleteDuplicate switches the
  // template off only when this word is 0.
  const bool templateActive = !candidate->GetNode()->Has(ZBaseGeom::Inactive);
  AddRecord(m_duplicates, ref, 0, ZGEOM::RefOf(candidate), environment && templateActive ? 1 : 0);
  if (environment) candidate->Activate();
  if (ZIKLNKOBJ* character = FindIKObject(copy)) character->SetInCutSequence(true);
  copy->SetHidden(false);
  copy->ReceiveMessage(EngineMessageId("RunOffScreen"), 1, GetAttachedGeom());
  return ZGEOM::RefAlive(ref) ? ref : 0;
}

// Does nothing for a copy without a MatPosAnim event or a template without a parent. Only the
// rotation of the parent's placement is handed to the animation.
void CCutSequenceList::BaseMatPosAnim(ZGEOM* copy, ZGEOM* candidate, ZGEOM* position) {
  auto* animation = dynamic_cast<ZGEOM_MatPosAnim*>(copy->FindEvent("MatPosAnim"));
  ZGEOM* parent = candidate->GetParent();
  if (!animation || !parent) return;
  ZMat3 mat;
  ZVec3 pos;
  parent->GetWorldMatPos(&mat, &pos);
  if (position) position->LocalToWorldMatPos(&mat, &pos);
  animation->SetKeyRotation(mat);
  animation->SetRunOffScreen(true);
}

void CCutSequenceList::PrepareCopyNodes(ZGEOM* copy) {
  ZBaseGeom* node = copy->GetNode();
  while (node) {
    ZBaseGeom* parent = node->GetParent();
    if (!parent || !parent->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup)) node->SetDynamic(true);
    ZGEOM* owner = node->GetOwner();
    if (owner && (owner->GetTypeId() & ZBaseGeom::TypeLight)) node->SetLightActive(true);
    node->ModifyFlags(ZBaseGeom::LightListDirty, 0);
    // A plain geom has just its own node to prepare. For a group the cursor goes on through the
    // nodes below it until GetNextChild gives null.
    if (!copy->IsGroup()) break;
    copy->GetNextChild(&node);
  }
}

// Looks for an entry of the same name in the substitute list first and asks the list by message
// only if there is none. Without a substitute list the result is 0.
u32 CCutSequenceList::FindSubstitute(u32 entry) {
  ZGEOM* list = ZGEOM::GeomOf(m_substituteList);
  ZGEOM* geom = ZGEOM::GeomOf(entry);
  auto* substitutes = dynamic_cast<ZLIST*>(list);
  if (!substitutes || !geom) return 0;
  for (int i = 0; i < substitutes->GetMemberCount(); ++i) {
    const u32 ref = substitutes->GetMember(i);
    if (NameIs(ZGEOM::GeomOf(ref), geom->GetName())) return ref;
  }
  // The request starts out holding the entry itself, so an unchanged value means no substitute.
  // With entry 7, a list that leaves 7 gives 0, while one that writes 9 gives 9.
  CutSequenceRootGeom request{entry};
  ZMsgRecord<CutSequenceRootGeom> scope(&request);
  list->ReceiveMessage(EngineMessageId("CutSequence_RootGeom"), scope.Data(), GetAttachedGeom());
  return request.ref != entry ? request.ref : 0;
}

ZIKLNKOBJ* CCutSequenceList::FindIKObject(ZGEOM* geom) {
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(geom)) return character;
  // The exact type is compared, so classes derived from ZGROUP are not searched. It also makes the
  // static_cast below valid.
  if (!geom || geom->GetTypeId() != GEOMTYPE_ZGROUP) return nullptr;
  auto* group = static_cast<ZGROUP*>(geom);
  for (ZBaseGeom* node = group->GetLastChild(); node; node = node->GetPrevSibling()) {
    ZGEOM* child = node->GetOwner();
    // The search stops at the first child that is a group or has no owner. A character standing
    // before such a child in the sibling order is therefore not found, which makes the order of
    // children matter.
    if (!child || child->IsGroup()) break;
    if (auto* character = dynamic_cast<ZIKLNKOBJ*>(child)) return character;
    if (dynamic_cast<ZLNKOBJ*>(child))
      SysCom->SetSource(ZSRC)->Printf("WARNING: Found ZLNKOBJ in %s - maybe should be ZIKLNKOBJ?",
                                      geom->GetShownName());
  }
  return nullptr;
}

// Members ------------------------------------------------------------------------------------------

void CCutSequenceList::StartMember(ZGEOM* member) {
  // Takes the entries in list order, so when a member holds several cameras SetCamera is called
  // for each in turn. A member that is not a ZLIST has no objects and is ignored.
  auto* list = dynamic_cast<ZLIST*>(member);
  if (!list) return;
  const u32 self = OwnerRef();
  // Starting an object can run code that deletes the list geom, so its reference is tested before
  // each entry.
  for (int i = 0; i < list->GetMemberCount() && ZGEOM::RefAlive(self); ++i) {
    ZGEOM* entry = ZGEOM::GeomOf(list->GetMember(i));
    // An entry with "Position" anywhere in its name, in any case, is not taken as an object, and
    // neither is an unnamed one.
    if (!entry || !entry->GetName() || StrStrNoCase(entry->GetName(), "Position")) continue;
    // The entry's name is copied: the entry may be a template the member's own routines delete.
    const std::string name = entry->GetName();
    // The answer starts as null and stays so if nothing on the member fills it in. The object is
    // then still taken, but SetUpObject is skipped.
    CutSequenceInfoQuery query{name.c_str(), nullptr};
    {
      ZMsgRecord<CutSequenceInfoQuery> scope(&query);
      member->ReceiveMessage(m_msgRequestInfo, scope.Data(), GetAttachedGeom());
    }
    ZGEOM* object = ZGEOM::GeomOf(GetObject(name.c_str(), list, query.answer));
    if (!object) continue;
    if (query.answer) SetUpObject(object, *query.answer);
    if (!ZGEOM::RefAlive(ZGEOM::RefOf(object))) continue;
    // An ordinary object is tested for being a camera itself. For a camera container, the first
    // camera found below it is used; an empty container leaves null, which fails the cast below
    // and forces nothing.
    ZGEOM* camera = object;
    if (object->IsGroup() && StrStrNoCase(object->GetShownName(), "CameraContainer")) {
      camera = nullptr;
      ZBaseGeom* node = object->GetNode();
      for (object->GetNextChild(&node); node && !camera; object->GetNextChild(&node)) {
        if (ZGEOM* child = node->GetOwner(); dynamic_cast<ZCAMERA*>(child)) camera = child;
      }
    }
    if (dynamic_cast<ZCAMERA*>(camera)) SetCamera(camera);
  }
}

// The steps are independent: each runs only if the info record asks for it. Position comes first,
// so the animation starts at the final place.
void CCutSequenceList::SetUpObject(ZGEOM* object, const CutSequenceInfoRecord& info) {
  ZGEOM* owner = GetAttachedGeom();
  if (info.hasPosition) {
    if (ZGEOM* position = ZGEOM::GeomOf(info.position)) PlaceObject(object, position);
  }
  if (info.item) {
    if (auto* hands = dynamic_cast<ZLNKWHANDS*>(object)) {
      // The item reference may name a geom that merely contains the item, which ItemOf resolves.
      // If it finds none, the hands stay as they are.
      if (ZItem* item = ItemOf(ZGEOM::GeomOf(info.item))) hands->SetHandItem(item, true);
    } else {
      SysCom->SetSource(ZSRC)->Printf(
          "Warning: In cutsequence %s, Item is set for object %s which is not a ZLNKWHANDS",
          owner->GetShownName(), object->GetName() ? object->GetName() : "NULL");
    }
  }
  if (info.hasAnimation) {
    if (ZIKLNKOBJ* character = FindIKObject(object)) {
      if (info.hasRange) {
        character->PlayAnimByName(info.animation, 17, info.animStart, info.animEnd);
      } else {
        character->PlayAnimNamed(info.animation, 17);
      }
      character->OnAnimJobHook(1);
    }
  }
  // Sent even when no animation is named, so objects that are not characters get their range too.
  // Start and end must arrive before the activation that makes use of them. Frames go as whole
  // numbers, any fraction being cut off.
  if (info.hasRange) {
    object->ReceiveMessage(m_msgFrameStart, uword(s32(info.animStart)), owner);
    object->ReceiveMessage(m_msgFrameEnd, uword(s32(info.animEnd)), owner);
    object->ReceiveMessage(m_msgActivate, 0, owner);
  }
}

// Without restore, the records still go once their count reaches 0, but the objects are left as
// the sequence had them. An entry that was not taken has no record and is passed over.
void CCutSequenceList::ReleaseMember(ZGEOM* member, bool restore) {
  auto* list = dynamic_cast<ZLIST*>(member);
  if (!list) return;
  for (int i = 0; i < list->GetMemberCount(); ++i) {
    const u32 entry = list->GetMember(i);
    // Borrowed objects are looked up by their key. Copies and gates are keyed by another geom than
    // the entry, so the loop below compares WordSource instead.
    if (uword* record = m_borrowed->FindRecord(entry)) {
      if (--record[WordCount] != 0) continue;
      uword copy[1 + ObjectExtraWords];
      // The record is copied out first because removing it ends the table's storage for it, while
      // giving the object back still needs its words.
      std::memcpy(copy, record, sizeof copy);
      m_borrowed->RemoveRecord(record);
      if (restore) RestoreObject(copy);
      continue;
    }
    for (int j = 0; j < m_duplicates->GetCount(); ++j) {
      uword* record = m_duplicates->GetRecordAt(j);
      if (u32(record[WordSource]) != entry) continue;
      if (--record[WordCount] == 0) {
        uword copy[1 + ObjectExtraWords];
        std::memcpy(copy, record, sizeof copy);
        m_duplicates->RemoveRecord(record);
        DeleteDuplicate(copy, restore);
      }
      // One entry stands for one use, so a single record is counted down.
      break;
    }
  }
}

// Giving back --------------------------------------------------------------------------------------

void CCutSequenceList::GiveAllBack() {
  // Records are taken out before each object is given back: what the object does then (a message
  // that ends another sequence, a copy that deletes others) meets consistent tables.
  while (m_borrowed->GetCount() > 0) {
    // Record 0 is fetched afresh in each pass, since giving an object back may change the table.
    // The user counts are not consulted: everything goes back, however many members still use it.
    uword copy[1 + ObjectExtraWords];
    std::memcpy(copy, m_borrowed->GetRecordAt(0), sizeof copy);
    m_borrowed->RemoveRecord(m_borrowed->GetRecordAt(0));
    RestoreObject(copy);
  }
  // Copies go after the borrowed objects and are removed in full, whatever their count.
  while (m_duplicates->GetCount() > 0) {
    uword copy[1 + ObjectExtraWords];
    std::memcpy(copy, m_duplicates->GetRecordAt(0), sizeof copy);
    m_duplicates->RemoveRecord(m_duplicates->GetRecordAt(0));
    DeleteDuplicate(copy, true);
  }
}

void CCutSequenceList::RestoreObject(const uword* record) {
  ZGEOM* object = ZGEOM::GeomOf(u32(record[0]));
  if (!object) return;
  const u32 ref = u32(record[0]);
  ZGEOM* owner = GetAttachedGeom();
  if (ZIKLNKOBJ* character = FindIKObject(object)) {
    // Matches the single lock taken by LockPlayer. Clearing the flag lets a later start lock him
    // again.
    if (m_playerLocked && dynamic_cast<ZPlayer*>(character)) {
      character->UnlockControl();
      m_playerLocked = false;
    }
    // The world placement is read before EndCutSequence and set again after it. In the other
    // order, the character would stand wherever ending the sequence leaves him.
    if (record[WordFlag]) {
      ZMat3 mat;
      ZVec3 pos;
      character->GetWorldMatPos(&mat, &pos);
      character->EndCutSequence();
      character->SetInCutSequence(false);
      character->PlaceAt(mat, pos);
    } else {
      character->EndCutSequence();
    }
    if (auto* hands = dynamic_cast<ZLNKWHANDS*>(character)) SetHandItemsHidden(hands, false);
  } else {
    // The camera is given back before the object is ended, so the view does not stay on a geom
    // that has left the sequence.
    if (m_forcedCamera && m_forcedCamera == ref) RestoreCamera();
    object->EndCutSequence();
  }
  if (!ZGEOM::RefAlive(ref)) return;
  object->ReceiveMessage(m_msgEnd, OwnerRef(), owner);
  // Only an object that was inactive when it was borrowed is switched off again, and only if it
  // survived the end message.
  if (record[WordRestore] && ZGEOM::RefAlive(ref)) object->Deactivate();
}

void CCutSequenceList::DeleteDuplicate(const uword* record, bool remove) {
  const u32 ref = u32(record[0]);
  ZGEOM* copy = ZGEOM::GeomOf(ref);
  ZGEOM* source = ZGEOM::GeomOf(u32(record[WordSource]));
  if (!copy) return;
  // Done even without remove: a template environment that the sequence switched on goes off again
  // although the copy stays.
  if (dynamic_cast<ZENVIRONMENT*>(copy) && !record[WordRestore] && source) source->Deactivate();
  if (!remove) return;
  // A gate shares this table but is the level's own geom. Returning here keeps it from being
  // deleted below.
  if (auto* gate = dynamic_cast<ZGATE*>(copy)) {
    if (record[WordFlag]) {
      gate->Open();
    } else {
      gate->Close();
    }
    return;
  }
  // A record naming the list's own geom or a group above it (damaged saved data) deletes nothing.
  for (ZGEOM* geom = GetAttachedGeom(); geom; geom = geom->GetParent()) {
    if (geom == copy) return;
  }
  // Must run while the copy still exists, since substitutes take over its pose and place.
  RevealSubstitutes(copy);
  if (m_forcedCamera && m_forcedCamera == ref) RestoreCamera();
  if (!ZGEOM::RefAlive(ref)) return;
  CutSequenceDeleteQuery query;
  {
    ZMsgRecord<CutSequenceDeleteQuery> scope(&query);
    copy->ReceiveMessage(m_msgDeleteObject, scope.Data(), GetAttachedGeom());
  }
  // The object can keep itself alive through the answer to the query. Its record has already left
  // the table by then, so the list no longer tracks it.
  if (!query.allow || !ZGEOM::RefAlive(ref)) return;
  // The node is fetched first so that Release does not have to go through the copy after Delete.
  ZBaseGeom* node = copy->GetNode();
  node->Delete();
  node->Release();
}

void CCutSequenceList::RevealSubstitutes(ZGEOM* copy) {
  auto* substitutes = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_substituteList));
  if (!substitutes) return;
  ZIKLNKOBJ* copyCharacter = FindIKObject(copy);
  for (int i = 0; i < substitutes->GetMemberCount(); ++i) {
    ZGEOM* substitute = ZGEOM::GeomOf(substitutes->GetMember(i));
    // The loop does not stop at the first match: every substitute with the copy's name is shown
    // again.
    if (!NameIs(substitute, copy->GetName())) continue;
    substitute->SetHidden(false);
    ZIKLNKOBJ* character = FindIKObject(substitute);
    // The place comes from the parent of the copy's character, not from the character itself.
    // Substitutes that are not characters are just shown.
    ZGEOM* placement = copyCharacter ? copyCharacter->GetParent() : nullptr;
    if (!character || !placement) continue;
    ZMat3 mat;
    ZVec3 pos;
    placement->GetWorldMatPos(&mat, &pos);
    character->PlaceAt(mat, pos);
    character->CopyPoseFrom(copyCharacter);
    character->SetHidden(false);
  }
}

// Placing ------------------------------------------------------------------------------------------

void CCutSequenceList::PlaceObject(ZGEOM* object, ZGEOM* source) {
  ZMat3 mat;
  ZVec3 pos;
  if (ZGEOM* position = ZGEOM::GeomOf(m_posObject)) {
    mat = source->GetNode()->GetMat();
    pos = source->GetNode()->GetPos();
    position->LocalToWorldMatPos(&mat, &pos);
  } else {
    source->GetWorldMatPos(&mat, &pos);
  }
  PlaceObjectAt(object, mat, pos);
}

void CCutSequenceList::PlaceObjectAt(ZGEOM* object, const ZMat3& mat, const ZVec3& pos) {
  // For a group holding a character, only the character is moved and the group's own placement
  // stays.
  if (ZIKLNKOBJ* character = FindIKObject(object)) {
    character->PlaceAt(mat, pos);
  } else {
    object->SetRootTM(mat, pos);
  }
}
