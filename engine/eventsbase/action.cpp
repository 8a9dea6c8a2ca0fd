// Object actions: one action of a geom, its registration in the geom's list and with the
// controller, what it answers and sends, evaluation for a character, and its end.
#include "engine/eventsbase/action.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZGEOM_Action, "Action", "ZGEOM", 0, EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

// The node flag an action's end clears on its geom unless the geom had it before.
constexpr u32 ActionNodeFlag = 0x2;
constexpr const char* ActionObjectsName = "ActionObjects";

// The message identifiers the actions use, registered by every action made, in this order.
struct ActionMessages {
  u16 getActionList, characterLeaveRange, characterEnterRange, enterItemRange, leaveItemRange, actionChange,
      requestGraying, canOperateObject, actionRemove, enableAction, disableAction, getNearObjects,
      removeNamedAction;
};
ActionMessages s_messages;

void RegisterMessages() {
  u16* ids[] = {
      &s_messages.getActionList,    &s_messages.characterLeaveRange, &s_messages.characterEnterRange,
      &s_messages.enterItemRange,   &s_messages.leaveItemRange,      &s_messages.actionChange,
      &s_messages.requestGraying,   &s_messages.canOperateObject,    &s_messages.actionRemove,
      &s_messages.enableAction,     &s_messages.disableAction,       &s_messages.getNearObjects,
      &s_messages.removeNamedAction};
  const char* names[] = {"Action_GetActionList", "CharacterLeaveRange", "CharacterEnterRange",
                         "MSG_ENTERITEMRANGE",   "MSG_LEAVEITEMRANGE",  "ACTIONCHANGE",
                         "MSG_REQUESTGRAYING",   "CanOperateObject",    "ActionRemove",
                         "EnableAction",         "DisableAction",       "GetNearObjects",
                         "RemoveNamedAction"};
  static_assert(std::size(ids) == std::size(names));
  for (size_t i = 0; i < std::size(ids); ++i) *ids[i] = EngineMessageId(names[i]);
}

// The player entry, the enabled entry and the user key end an action's section.
constexpr int EntriesFromPlayerEntry = 3;

// A received message id matches only a message that was registered (0 names none).
bool Is(u16 message, u16 id) { return id != 0 && message == id; }

// Texts compare without regard to case; an unset text reads as the empty one.
bool SameText(const char* a, const char* b) { return StrCmpNoCase(a ? a : "", b ? b : "") == 0; }

void ReplaceText(char** text, const char* value) {
  EngineFree(*text);
  *text = value ? EngineStrDup(value) : nullptr;
}

// The handles of the list's actions as they are now, for walks during which actions may end.
std::vector<REF> Handles(const CActionList* list) {
  std::vector<REF> handles;
  for (int i = 0; list && i < list->count; ++i) handles.push_back(list->actions[i]->GetRef());
  return handles;
}

// Null also when the handle names a routine of another class. Callers keep the handle, not the
// pointer, across calls that send messages, and ask again here afterwards.
CAction* ActionOf(REF handle) { return dynamic_cast<CAction*>(RoutineFromRef(handle)); }

// A point clamped into a geom's box: into the geom's frame, each axis to the box, and back.
ZVec3 ClampToBox(ZGEOM* geom, const ZVec3& world) {
  ZBaseGeom* node = geom->GetNode();
  if (!node) return world;
  ZVec3 local = geom->WorldToLocalPoint(world);
  const ZVec3& centre = node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  // std::clamp needs its low bound not above its high one, which the absolute half size ensures:
  // centre 2 and half size -3 give -1 to 5, so a local 7 becomes 5.
  for (int axis = 0; axis < 3; ++axis)
    local[axis] =
        std::clamp(local[axis], centre[axis] - std::fabs(half[axis]), centre[axis] + std::fabs(half[axis]));
  return geom->LocalToWorldPoint(local);
}

void PutLE(u8* at, u32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = u8(value >> (8 * i));
}

u32 GetLE(const u8* at, int bytes) {
  u32 value = 0;
  for (int i = 0; i < bytes; ++i) value |= u32(at[i]) << (8 * i);
  return value;
}

}  // namespace

int CActionList::IndexOf(const CAction* action) const {
  for (int i = 0; i < count; ++i) {
    if (actions[i] == action) return i;
  }
  return -1;
}

CAction::CAction() {
  EnterActionRegistry(this);
  RegisterMessages();
}

// An action removed without its deinit (stopped after a fault) must still leave its list, or the
// list would keep its address.
CAction::~CAction() {
  if (!m_ended && m_list) End();
  ReplaceText(&m_displayText, nullptr);
  ReplaceText(&m_keyText, nullptr);
  LeaveActionRegistry(this);
}

CAction* CAction::FromRef(REF ref) { return ActionOf(ref); }

REF CAction::GetRef() const { return ZLIST_ActionController::GetRefForPointer(this); }

u32 CAction::OwnerRef() const { return ZGEOM::RefOf(GetAttachedGeom()); }

CAction* CAction::AttachToGeom(ZGEOM* geom, const char* displayText, const char* keyText, s32 id, u16 message,
                               u32 objectRef, s32 priority, s32 userKey) {
  auto* action = geom ? dynamic_cast<CAction*>(geom->CreateEventMarked("ZGEOM_Action", 0)) : nullptr;
  if (!action) return nullptr;
  // Each of the steps below runs code that may end the action, so its handle is looked up again
  // before every further use and the caller may get null. Setup runs before the start, while
  // m_init2Done is still false, so its Notify calls stay silent and the registration at the start
  // announces the finished action once.
  const REF handle = action->GetRef();
  action->CallTimed(EVENT_INIT, 0, 0);
  if ((action = ActionOf(handle)))
    action->Setup(displayText, keyText, id, message, objectRef, priority, 0, userKey);
  if ((action = ActionOf(handle))) action->CallTimed(EVENT_START, 0, 0);
  return ActionOf(handle);
}

// Properties ------------------------------------------------------------------------------------------

void CAction::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // An action made at run time gets its setup from its maker.
  if (reader->PeekType() == DBLK_END) return;
  const char* text = reader->GetString();
  ZEngineDataBase* database = EngineDataBase();
  const char* translated = database ? database->GetLocaleText("", text) : nullptr;
  // A missing translation shows as null or as the very pointer that went in; the untranslated text
  // then serves as the display text. The key text is the untranslated one in both cases, so
  // lookups by key text do not depend on the language.
  if (!translated || translated == text) {
    SysCom->SetSource(ZSRC)->Printf("NOT LOCALIZED!!! %s: '%s'", owner->GetShownName(), text);
    translated = text;
  }
  SetTexts(translated, text);
  reader->GetString();
  m_id = reader->GetLong();
  m_message = u16(reader->GetShort());
  m_objectRef = u32(reader->GetInt());
  m_actionPriority = reader->GetLong();
  m_range = reader->GetLong();
  m_disableMessage = u16(reader->GetShort());
  m_enableMessage = u16(reader->GetShort());
  // The player entry came into the middle of the section: it is there only when the two entries
  // after it follow it. Without it the next long is the enabled entry.
  if (reader->PeekType() == DBLK_LONG && reader->EntriesAhead() >= EntriesFromPlayerEntry &&
      reader->GetLong() != 0)
    m_objectRef = VanguardGroundRef();
  if (reader->GetLong() == 0) m_state |= StateDisabled;
  m_userKey = reader->GetInt();
}

// Life --------------------------------------------------------------------------------------------------

void CAction::TakeOwnerFlags() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  m_ownerIsItem = owner && owner->IsKindOf(ZItem::TypeId);
  m_ownerHadFlag2 = node && node->Has(ActionNodeFlag);
}

void CAction::OnInit() {
  m_keeper = false;
  m_stateWord = 3;
  m_init2Done = false;
  // An action starts grayed, so the first evaluation that finds it operable flips the flag and
  // reports it with ChangeGraying.
  m_state = StateGrayed;
  TakeOwnerFlags();
  ZLIST_ActionController::GetActionController(true);
}

void CAction::OnStart() {
  if (!m_init2Done) Register(true);
}

void CAction::PostLoad(int pass) {
  if (pass != 0) return;
  // Neither owner flag is part of the saved state, so both are taken from the geom again.
  // Registration makes no announcement after a load.
  TakeOwnerFlags();
  Register(false);
}

void CAction::Register(bool notify) {
  // The order matters: Notify says nothing while m_init2Done is false, and GetActionList settles
  // whether this action is the keeper, which the controller step then tests.
  m_init2Done = true;
  if (CActionList* list = GetActionList()) Append(list);
  if (m_keeper) EnterController(true);
  if (notify) Notify(ChangeAction);
}

CActionList* CAction::GetActionList() {
  if (m_list) return m_list;
  // A keeper (after a load) keeps its own list; any other asks the geom's keeper.
  if (!m_keeper) {
    // The geom's first action gets no answer, becomes the keeper and uses its own list. A second
    // one asks, the keeper answers with that list, and both then share the array inside the
    // keeper. Should the query reach the asking action too, it has no list yet and leaves the
    // answer alone.
    ActionListQuery found = nullptr;
    ZGEOM* owner = GetAttachedGeom();
    if (owner) {
      ZMsgRecord<ActionListQuery> query(&found);
      owner->ReceiveMessage(s_messages.getActionList, query.Data(), owner);
    }
    if (found) return m_list = found;
    m_keeper = true;
    m_stateWord = 3;
  }
  return m_list = &m_ownList;
}

bool CAction::Append(CActionList* list) {
  // Registering again leaves a single entry. An action refused because the list is full still
  // keeps its pointer to the list, so it can be outside the list it points to.
  if (list->IndexOf(this) >= 0) return true;
  if (list->count >= CActionList::MaxActions) {
    ZGEOM* owner = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf("ERROR: Geom %s has more than %d actions: action '%s' left out",
                                    owner ? owner->GetShownName() : "<NONAME>", CActionList::MaxActions,
                                    m_keyText ? m_keyText : "");
    return false;
  }
  list->actions[list->count++] = this;
  return true;
}

void CAction::EnterController(bool create) {
  if (ZLIST_ActionController* controller = ZLIST_ActionController::GetActionController(create))
    controller->EnterKeeper(GetRef());
}

void CAction::Notify(uword what) {
  ZGEOM* owner = GetAttachedGeom();
  if (m_init2Done && owner) owner->ReceiveMessage(s_messages.actionChange, what, owner);
}

void CAction::OnDeinit() {
  if (!m_ended) End();
}

void CAction::End() {
  m_ended = true;
  if (ZLIST_ActionController* controller = ZLIST_ActionController::GetActionController(false))
    controller->LeaveKeeper(GetRef());
  if (!m_list) SysCom->SetSource(ZSRC)->Printf("ERROR: m_pActionArray=0 in CAction::End");
  // Leaving comes before the keeper's branches: the remaining count then tells whether anyone is
  // left to take over, and the first entry is sure to be another action.
  LeaveList();
  if (m_list && !m_keeper) {
    for (int i = 0; i < m_list->count; ++i) {
      if (m_list->actions[i]->m_keeper) {
        m_list->actions[i]->m_stateWord = 3;
        break;
      }
    }
  }
  if (m_keeper && m_ownList.count > 0) {
    HandOver();
  } else if (m_keeper) {
    EndKeeping();
  }
  m_list = nullptr;
  m_keeper = false;
  ReplaceText(&m_displayText, nullptr);
  ReplaceText(&m_keyText, nullptr);
}

// The list keeps its order: the display lists the actions as they registered, and the next action
// takes the keeping when the keeper ends.
void CAction::LeaveList() {
  const int index = m_list ? m_list->IndexOf(this) : -1;
  if (index < 0) return;
  // With four entries and index 1, entries 2 and 3 move down to 1 and 2, and place 3 is cleared.
  // The ranges overlap, which std::copy allows because the target starts before the source.
  std::copy(m_list->actions + index + 1, m_list->actions + m_list->count, m_list->actions + index);
  m_list->actions[--m_list->count] = nullptr;
}

// The shared list is a member of the keeper and would go with it. The first remaining action gets
// a copy, together with the characters in range, who are told nothing because for them the object
// is still the same. Every pointer to the old list must then be turned to the copy.
void CAction::HandOver() {
  CAction* next = m_ownList.actions[0];
  next->m_keeper = true;
  next->m_stateWord = 3;
  std::copy(m_inRange, m_inRange + MaxInRange, next->m_inRange);
  next->m_inRangeCount = m_inRangeCount;
  next->m_ownList = m_ownList;
  CActionList* list = &next->m_ownList;
  for (int i = 0; i < list->count; ++i) list->actions[i]->m_list = list;
  // An action that found the list full is not among its entries but points to it all the same, so
  // the geom's routines are walked as well.
  if (ZGEOM* owner = GetAttachedGeom()) {
    owner->ForEachEvent([&](ZEventBase* routine) {
      auto* action = dynamic_cast<CAction*>(routine);
      if (action && action != this && SameText(routine->GetName(), "Action")) action->m_list = list;
      return true;
    });
  }
  // The new keeper is evaluated from now on, whether or not a character is in range now.
  if (ZLIST_ActionController* controller = ZLIST_ActionController::GetActionController(false))
    controller->EnterKeeper(next->GetRef());
}

void CAction::EndKeeping() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  const u32 ownerRef = OwnerRef();
  // The characters are copied and the count cleared before any message goes out, so a handler that
  // calls back into this action finds nobody in range and no character is told twice.
  const u32 inRange[MaxInRange] = {m_inRange[0], m_inRange[1]};
  const int inRangeCount = m_inRangeCount;
  m_inRangeCount = 0;
  for (int i = 0; i < inRangeCount; ++i)
    owner->SendMessageToRef(inRange[i], s_messages.leaveItemRange, ownerRef);
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (auto* objects = root ? dynamic_cast<ZLIST*>(root->FindChild(ActionObjectsName)) : nullptr) {
    if (objects->GetMemberTable() && objects->GetMemberTable()->Contains(ownerRef))
      objects->RemoveRef(ownerRef);
  }
  ZBaseGeom* node = ZGEOM::RefAlive(ownerRef) ? owner->GetNode() : nullptr;
  if (node && !m_ownerHadFlag2) node->ModifyFlags(0, ActionNodeFlag);
}

// Messages ----------------------------------------------------------------------------------------------

int CAction::OnMessage(u16 message, uword data) {
  if (Is(message, s_messages.getActionList)) {
    // After a load the keeper can be asked before it has registered itself. Pointing it to its own
    // list here lets the other actions join that list instead of becoming keepers too.
    if (m_keeper && !m_list) m_list = &m_ownList;
    if (ActionListQuery* answer = ZMsgRecord<ActionListQuery>::From(data); answer && m_list) *answer = m_list;
    return 0;
  }
  if (Is(message, s_messages.actionRemove)) {
    MarkForRemoval();
    return 0;
  }
  // An action with no disable or enable message holds 0 there, which Is matches with nothing.
  // Where both are the same message it only disables. The message then goes on to the keeper part
  // below, so one identifier can serve both.
  if (Is(message, m_disableMessage)) {
    m_state |= StateDisabled;
  } else if (Is(message, m_enableMessage)) {
    m_state &= ~StateDisabled;
  }
  // Registering sends messages that may end this action, so the handle is taken first and m_keeper
  // is read only if it still leads here.
  const REF self = GetRef();
  if (!m_init2Done) OnStart();
  if (ActionOf(self) == this && m_keeper) KeeperMessage(message, data);
  return 0;
}

// Every action of the geom may see the message, but only the keeper comes here, so a range or name
// message is dealt with once for the whole list.
void CAction::KeeperMessage(u16 message, uword data) {
  if (Is(message, s_messages.characterEnterRange)) {
    OnCharacterEnter(ZGEOM::GeomOf(u32(data)));
  } else if (Is(message, s_messages.characterLeaveRange)) {
    OnCharacterLeave(ZGEOM::GeomOf(u32(data)));
  } else if (Is(message, s_messages.enableAction) || Is(message, s_messages.disableAction)) {
    // A text arrives as a registered record; a number other than 0 names no text and is ignored.
    const char* keyText = ZMsgRecord<const char>::From(data);
    if (keyText || data == 0) SetDisabledByName(keyText, Is(message, s_messages.disableAction));
  } else if (Is(message, s_messages.removeNamedAction)) {
    const char* displayText = ZMsgRecord<const char>::From(data);
    if (!displayText) return;
    const std::string name = displayText;
    for (REF handle : Handles(&m_ownList)) {
      CAction* action = ActionOf(handle);
      if (action && SameText(action->m_displayText, name.c_str())) action->RemoveLater();
    }
  }
}

// No text or an empty one means all actions of the list. The flag is separate from StateDisabled,
// and CanOperate refuses on either, so enabling by name does not revive an action that its own
// disable message switched off.
void CAction::SetDisabledByName(const char* keyText, bool disabled) {
  const bool all = !keyText || !*keyText;
  for (int i = 0; i < m_ownList.count; ++i) {
    CAction* action = m_ownList.actions[i];
    if (!all && !SameText(action->m_keyText, keyText)) continue;
    action->m_state =
        disabled ? action->m_state | StateDisabledByName : action->m_state & ~StateDisabledByName;
  }
}

// Operations ----------------------------------------------------------------------------------------------

bool CAction::CanOperate(ZGEOM* character) {
  // The order of the tests sets the rank: a disabled action is refused even with IdAlwaysOperable,
  // and that id is accepted even without a character. The range test comes before asking the
  // character, who is not consulted for IdOperateInRange.
  if (m_state & (StateDisabled | StateDisabledByName)) return false;
  if (m_id == IdAlwaysOperable) return true;
  if (!character) return false;
  if (m_id == IdOperateInRange) return InRangeOfCharacter(character);
  return CharacterSaysOperable(character);
}

bool CAction::CharacterSaysOperable(ZGEOM* character) {
  // One word carries question and answer: it goes out as this action's handle, and only a 1 found
  // in it afterwards counts as yes.
  ActionOperateQuery word = GetRef();
  ZMsgRecord<ActionOperateQuery> query(&word);
  if (ZGEOM* owner = GetAttachedGeom()) {
    owner->SendMessage(character, s_messages.canOperateObject, query.Data());
  } else {
    character->ReceiveMessage(s_messages.canOperateObject, query.Data(), nullptr);
  }
  return word == 1;
}

// The point of the character's box nearest the object's centre, then the point of the object's box
// nearest that one: the gap between the two boxes, roughly.
bool CAction::InRangeOfCharacter(ZGEOM* character) {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!node) return false;
  const ZVec3 centre = owner->LocalToWorldPoint(node->GetBoundCenter());
  const ZVec3 onCharacter = ClampToBox(character, centre);
  const ZVec3 onObject = ClampToBox(owner, onCharacter);
  // One unit is allowed on top of the range: with m_range 50 a gap of 51 is still in range and
  // 51.5 is not. An object's centre inside the character's box gives a gap of about 0.
  return Vec3Distance(onCharacter, onObject) <= float(m_range) + 1.0f;
}

void CAction::SetTexts(const char* displayText, const char* keyText) {
  ReplaceText(&m_displayText, displayText);
  if (keyText) ReplaceText(&m_keyText, keyText);
}

// Null text, id -1 and user key 0 each match anything. Once registered, the action searches the
// shared list in order of registration; before that it has no list to rely on and walks the geom's
// routines until one matches. The second argument is not used.
CAction* CAction::FindAction(const char* keyText, uword, s32 id, s32 userKey) {
  auto matches = [&](const CAction* action) {
    return (!keyText || SameText(action->m_keyText, keyText)) && (id == -1 || action->m_id == id) &&
           (userKey == 0 || action->m_userKey == userKey);
  };
  if (m_init2Done) {
    for (int i = 0; m_list && i < m_list->count; ++i) {
      if (matches(m_list->actions[i])) return m_list->actions[i];
    }
    return nullptr;
  }
  CAction* found = nullptr;
  if (ZGEOM* owner = GetAttachedGeom()) {
    owner->ForEachEvent([&](ZEventBase* routine) {
      auto* action = dynamic_cast<CAction*>(routine);
      if (action && SameText(routine->GetName(), "Action") && matches(action)) found = action;
      return found == nullptr;
    });
  }
  return found;
}

void CAction::Perform(u32 characterRef) {
  ZGEOM* character = ZGEOM::GeomOf(characterRef);
  ZGEOM* owner = GetAttachedGeom();
  if (!character || !owner || !CanOperate(character)) return;
  // Copied because the handler of PlaceItem2 may end this action before the second message is
  // sent.
  const u32 objectRef = m_objectRef;
  const u16 message = m_message;
  if (m_id == IdPlaceItem) {
    owner->SendMessage(character, EngineMessageId("PlaceItem2"), GetRef());
    if (objectRef && message) owner->SendMessageToRef(objectRef, message, characterRef);
  } else if (m_id == IdOperateInRange && objectRef && message) {
    // An IdOperateInRange action without an object or a message falls to the last branch, where it
    // is handed to the character's OnAction; a character that is no ZCTRLIKLNKOBJ gets nothing.
    owner->SendMessageToRef(objectRef, message, characterRef);
  } else if (auto* controlled = dynamic_cast<ZCTRLIKLNKOBJ*>(character)) {
    controlled->OnAction(this);
  }
}

void CAction::PerformSameText(u32 characterRef) {
  // Performing may end this action and free its text, so the comparison uses a copy. An action
  // with no display text performs the whole list.
  const std::string text = m_displayText ? m_displayText : "";
  const bool all = !m_displayText;
  for (REF handle : Handles(m_list)) {
    CAction* action = ActionOf(handle);
    if (action && (all || SameText(action->m_displayText, text.c_str()))) action->Perform(characterRef);
  }
}

void CAction::SetText(const char* displayText) {
  ReplaceText(&m_displayText, displayText);
  Notify(ChangeAction);
}

void CAction::SetId(s32 id) {
  m_id = id;
  Notify(ChangeAction);
}

void CAction::SetActionPriority(s32 priority) {
  m_actionPriority = priority;
  Notify(ChangeAction);
}

void CAction::RemoveLater() {
  if (ZLIST_ActionController::GetActionController(false)) ZLIST_ActionController::QueueRemoval(GetRef());
}

void CAction::Setup(const char* displayText, const char* keyText, s32 id, u16 message, u32 objectRef,
                    s32 priority, s32 range, s32 userKey) {
  SetTexts(displayText, keyText);
  m_message = message;
  SetId(id);
  m_objectRef = objectRef;
  SetActionPriority(priority);
  m_range = range;
  m_userKey = userKey;
}

void CAction::Enable() {
  m_state &= ~StateDisabled;
  if (ZLIST_ActionController* controller = ZLIST_ActionController::GetActionController(true))
    controller->ResortKeeper(GetRef());
}

// Evaluation --------------------------------------------------------------------------------------------

void CAction::Evaluate(ZGEOM* character) {
  ZGEOM* owner = GetAttachedGeom();
  if (!character || !owner) return;
  if (m_ownerIsItem && owner->GetNode() && owner->GetNode()->Has(ZBaseGeom::Inactive)) return;
  const REF self = GetRef();
  const u32 characterRef = ZGEOM::RefOf(character);
  bool operable = false;
  // The keeper judges every action in its list for this character. Asking can run handlers that
  // end actions or the character, so the walk goes over handles and looks both up again each time.
  for (REF handle : Handles(&m_ownList)) {
    CAction* action = ActionOf(handle);
    ZGEOM* evaluated = ZGEOM::GeomOf(characterRef);
    if (!action || !evaluated) continue;
    const bool can = action->CanOperate(evaluated);
    if ((action = ActionOf(handle)) == nullptr) continue;
    operable = operable || can;
    // Equal values mean the flag is out of date: operable yet grayed, or inoperable yet not
    // grayed. Flipping it corrects either case, and a change is sent only then.
    if (can == action->IsGrayed()) {
      action->m_state ^= StateGrayed;
      action->Notify(ChangeGraying);
    }
  }
  // What the character was asked may have ended this action or the character.
  character = ZGEOM::GeomOf(characterRef);
  if (ActionOf(self) != this || !character) return;
  // One operable action is enough to put the character in range. This runs at every evaluation,
  // which is why entering twice or leaving twice must send nothing.
  if (operable) {
    OnCharacterEnter(character);
  } else {
    OnCharacterLeave(character);
  }
}

void CAction::OnCharacterEnter(ZGEOM* character) {
  if (!m_keeper || !character || !character->IsKindOf(ZIKLNKOBJ::TypeId)) return;
  // A character that is gone makes room: its place would otherwise be taken for good.
  m_inRangeCount =
      s32(std::remove_if(m_inRange, m_inRange + m_inRangeCount, [](u32 in) { return !ZGEOM::RefAlive(in); }) -
          m_inRange);
  std::fill(m_inRange + m_inRangeCount, m_inRange + MaxInRange, 0u);
  const u32 ref = ZGEOM::RefOf(character);
  // A character already listed gets no second message. With all places taken the newcomer is
  // neither stored nor told, and so is not told later that it left.
  if (std::find(m_inRange, m_inRange + m_inRangeCount, ref) != m_inRange + m_inRangeCount) return;
  if (m_inRangeCount >= MaxInRange) return;
  m_inRange[m_inRangeCount++] = ref;
  if (ZGEOM* owner = GetAttachedGeom()) owner->SendMessage(character, s_messages.enterItemRange, OwnerRef());
}

void CAction::OnCharacterLeave(ZGEOM* character) {
  if (!m_keeper || !character) return;
  const u32 ref = ZGEOM::RefOf(character);
  u32* at = std::find(m_inRange, m_inRange + m_inRangeCount, ref);
  const bool wasInRange = at != m_inRange + m_inRangeCount;
  // The last entry fills the gap: of {A, B}, removing A leaves {B, 0} with a count of 1.
  if (wasInRange) {
    *at = m_inRange[--m_inRangeCount];
    m_inRange[m_inRangeCount] = 0;
  }
  // This grays the actions even when the character was not listed, and sends no message. Testing
  // for 0 keeps two missing references from counting as the same character.
  if (ref && ref == VanguardGroundRef()) {
    for (int i = 0; i < m_ownList.count; ++i) m_ownList.actions[i]->m_state |= StateGrayed;
  }
  // Only a character told it entered is told it left: the evaluation leaves every character that
  // cannot operate the object, every time it runs.
  if (!wasInRange) return;
  if (ZGEOM* owner = GetAttachedGeom()) owner->SendMessage(character, s_messages.leaveItemRange, OwnerRef());
}

// Saved games ---------------------------------------------------------------------------------------------

void CAction::WriteSaveBlock(u8 (&block)[SaveBlockSize]) const {
  // Bytes 6 and 7 and those after 24 hold no field; clearing the block first gives them a fixed
  // value in the file. ReadSaveBlock must keep the same offsets.
  std::memset(block, 0, SaveBlockSize);
  PutLE(block + 0, u32(m_id), 4);
  PutLE(block + 4, m_message, 2);
  PutLE(block + 8, m_objectRef, 4);
  PutLE(block + 12, u32(m_actionPriority), 4);
  PutLE(block + 16, u32(m_range), 4);
  PutLE(block + 20, m_state, 4);
  block[24] = m_keeper ? 1 : 0;
}

void CAction::ReadSaveBlock(const u8 (&block)[SaveBlockSize]) {
  m_id = s32(GetLE(block + 0, 4));
  m_message = u16(GetLE(block + 4, 2));
  m_objectRef = GetLE(block + 8, 4);
  m_actionPriority = s32(GetLE(block + 12, 4));
  m_range = s32(GetLE(block + 16, 4));
  m_state = GetLE(block + 20, 4);
  m_keeper = block[24] != 0;
}

bool CAction::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  u8 block[SaveBlockSize];
  WriteSaveBlock(block);
  writer->Write(m_displayText)
      ->Write(m_keyText)
      ->Write(m_disableMessage)
      ->Write(m_enableMessage)
      ->Write(m_userKey);
  writer->WriteBytes(block, SaveBlockSize);
  return true;
}

// The list and the controller's entries are made again by the registration after the load.
bool CAction::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  char* displayText = nullptr;
  char* keyText = nullptr;
  reader->Read(&displayText);
  reader->Read(&keyText);
  EngineFree(m_displayText);
  EngineFree(m_keyText);
  m_displayText = displayText;
  m_keyText = keyText;
  reader->Read(&m_disableMessage);
  reader->Read(&m_enableMessage);
  reader->Read(&m_userKey);
  u8 block[SaveBlockSize] = {};
  reader->ReadBytes(block, SaveBlockSize);
  ReadSaveBlock(block);
  m_stateWord = 3;
  m_init2Done = false;
  // List pointers and characters in range belong to the earlier run. PostLoad fetches or makes the
  // list again, and characters are told anew when a later evaluation finds the object operable.
  // m_keeper stays as the block gave it, since the registration depends on it.
  m_list = nullptr;
  m_ownList = CActionList();
  m_inRangeCount = 0;
  m_ended = false;
  return true;
}
