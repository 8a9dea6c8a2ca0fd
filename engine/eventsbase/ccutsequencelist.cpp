// CCutSequenceList: start requests and the shared queue, the frame update (members, events, skip,
// the last frame), the camera override and its restore, the end, and the saved state.
#include "engine/eventsbase/ccutsequencelist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequenceevent.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

// The class record keeps the routine's scene name, which is not the class's own.
extern "C" ZROUTCLASSINFO ZLIST_CutSequenceList_ClassInfo;
ZROUTCLASSINFO ZLIST_CutSequenceList_ClassInfo("ZLIST_CutSequenceList", sizeof(CCutSequenceList),
                                               "CutSequenceList", "ZLIST", 0,
                                               EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME |
                                                   EVENT_MESSAGE | EVENT_KEEPDATA,
                                               &RoutineFactory<CCutSequenceList>);

namespace {

// The entry with the null name ends the table. The action names are looked up again by SkipPressed
// and ResetActions, so a renamed action must be changed in their name lists too.
const ZInputActionDesc SkipActions[] = {
    {"DropCutSequence", ACTIVATION_HOLD, "K_ESCAPE", "0", nullptr, nullptr, 0},
    {"DropCutSequence2", ACTIVATION_HOLD, "K_ESCAPE", "0", nullptr, nullptr, 0},
    {"DropCutSequence3", ACTIVATION_HOLD, "K_ESCAPE", "0", nullptr, nullptr, 0},
    {"DDropCutSequence", ACTIVATION_HOLD, "K_ESCAPE", "0", nullptr, nullptr, ACTIONDESC_DEBUGKEY},
    {"OverrideMap", ACTIVATION_HOLD, "K_M", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class SkipActionProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return SkipActions; }
  bool StartsEnabled() override { return true; }
};

// One receiver serves all lists. OnInit adds the map under its address and OnDeinit finds the map
// again by that same address, so it has to outlive each list.
SkipActionProvider g_skipActions;

// Any of them held means the player asks to skip.
const char* const SkipActionNames[] = {"DropCutSequence", "DropCutSequence2", "DropCutSequence3",
                                       "DDropCutSequence"};
// The actions whose state is cleared when the camera is overridden and given back.
const char* const ResetActionNames[] = {"DropCutSequence", "DropCutSequence2", "DropCutSequence3",
                                        "OverrideMap"};

// Debug keys (virtual-key codes) that start a sequence that is not running.
constexpr int DebugStartKeyI = 0x49;
constexpr int DebugStartKeyU = 0x55;

// Entry frames far past any sequence: no event is due any more.
constexpr s32 NoEventsMargin = 100000;
// Added to the sequence's length by FrameAfterLength: with a length of 250 the next event frame
// becomes 100250 when there are no events and 1000250 after the last one.
constexpr s32 AfterLastEventMargin = 1000000;
// "rRunningCutScenes" holds at most this many lists.
constexpr int MaxRunning = 64;
// A saved member count beyond this is damage, not a level.
constexpr s32 MaxSavedMembers = 65536;

// Shared by all lists: the table of sequences waiting for the screen, keyed by the reference of
// the list geom. It is made on first use, and s_lists counts the living lists so that the last one
// can delete it.
REFTAB* s_queue = nullptr;
int s_lists = 0;

CSharedCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

ZGEOM* SceneGeom(const char* name) { return ZGEOM::GeomOf(SceneRef(name)); }

// A missing value, or no scene values at all, reads as 0.
s32 SceneLong(const char* name) {
  CSharedCom* values = SceneValues();
  s32 value = 0;
  if (values) values->GetLongValue(name, &value);
  return value;
}

// Reads, adds and writes back, so "VanguardDisabled" works as a count: each +1 of a sequence needs
// its own -1 before the hero counts as free again.
void AddToSceneLong(const char* name, s32 delta) {
  if (CSharedCom* values = SceneValues()) values->SetLongTyped(name, SceneLong(name) + delta, COMTYPE_LONG);
}

ZInputActions* Actions() { return EngineInputActions(); }

void SetItemHidden(u32 ref, bool hidden) {
  if (ZGEOM* item = ZGEOM::GeomOf(ref)) item->SetHidden(hidden);
}

}  // namespace

CCutSequenceList::CCutSequenceList()
    : m_duplicates(new REFTAB(8, ObjectExtraWords)), m_borrowed(new REFTAB(8, ObjectExtraWords)) {
  ++s_lists;
}

CCutSequenceList::~CCutSequenceList() {
  // Only a letterbox this list raised is lowered: another sequence may hold the window's count.
  if (m_running && m_useMainCamera && m_forcedCamera) LowerLetterbox();
  // A list that dies while waiting takes its entry along, so StartFromQueue does not spend its
  // turn on a geom that is gone.
  if (s_queue && m_selfRef) s_queue->TryRemove(m_selfRef);
  delete m_duplicates;
  delete m_borrowed;
  // Counted down before the call below, which deletes the queue for the last list even if entries
  // are left in it.
  --s_lists;
  DeleteQueueWhenEmpty();
}

ZLIST* CCutSequenceList::Owner() const { return GetOwnerAs<ZLIST>(); }

u32 CCutSequenceList::OwnerRef() const { return ZGEOM::RefOf(GetAttachedGeom()); }

// The message goes through the geom, not straight to OnMessage, so other routines on the list geom
// can hear it as well. It may come back into this routine before the call returns.
void CCutSequenceList::SendToOwner(u16 message, uword data) {
  if (ZGEOM* owner = GetAttachedGeom()) owner->ReceiveMessage(message, data, owner);
}

// Properties ---------------------------------------------------------------------------------------

void CCutSequenceList::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  m_selfRef = ZGEOM::RefOf(owner);
  RegisterMessages();
  m_useObjectsInPlace = reader->GetBool();
  m_useMainCamera = reader->GetBool();
  m_lockPlayer = reader->GetBool();
  m_useDestGroup = reader->GetBool();
  m_autoStart = reader->GetBool();
  m_posObject = u32(reader->GetInt());
  // Older lists end before the optional values.
  m_viewOption = reader->PeekType() == DBLK_LONG ? u8(reader->GetInt()) : 0;
  m_propertyReserved = reader->PeekType() == DBLK_FLOAT ? float(reader->GetFloat()) : 0.0f;
  ZLIST* list = Owner();
  // The flags are sized once, here. Members added to the list later have no flag, and HasFlags
  // keeps the frame update from indexing past the end.
  m_memberCount = list ? list->GetMemberCount() : 0;
  m_started.assign(size_t(m_memberCount), 0);
  m_ended.assign(size_t(m_memberCount), 0);
}

void CCutSequenceList::RegisterMessages() {
  // The two arrays are matched by position. The assertion below compares their lengths but not
  // their order, so a new message must be put at the same place in both.
  u16* const ids[] = {&m_msgStart,
                      &m_msgEnd,
                      &m_msgBegin,
                      &m_msgLastFrame,
                      &m_msgRequestData,
                      &m_msgRequestInfo,
                      &m_msgFrameStart,
                      &m_msgFrameEnd,
                      &m_msgActivate,
                      &m_msgPause,
                      &m_msgUnPause,
                      &m_msgSetDestPos,
                      &m_msgEnableInfoDisplay,
                      &m_msgDeleteObject,
                      &m_msgCameraAdd,
                      &m_msgCameraAddWithPrio,
                      &m_msgCameraRemove,
                      &m_msgAddForceCamera,
                      &m_msgRemoveForceCamera};
  const char* const names[] = {"CutSequence_Start",
                               "CutSequence_End",
                               "CutSequence_Begin",
                               "CutSequence_LastFrame",
                               "CutSequenceRequestData",
                               "CutSequenceRequestInfo",
                               "FrameStart",
                               "FrameEnd",
                               "Activate",
                               "Pause",
                               "UnPause",
                               "CutSequence_SetDestPos",
                               "MSG_ENABLEINFODISPLAY",
                               "MSG_DELETEOBJECT",
                               "Camera_Add",
                               "Camera_AddWithPrio",
                               "Camera_Remove",
                               "MainCameraControl_AddForceCamera",
                               "MainCameraControl_RemoveForceCamera"};
  static_assert(std::size(ids) == std::size(names));
  for (size_t i = 0; i < std::size(ids); ++i) *ids[i] = EngineMessageId(names[i]);
}

void CCutSequenceList::OnInit() {
  ZInputActions* actions = Actions();
  // Each list holds the action map at most once, however often Init comes, so the single release
  // in OnDeinit balances it.
  if (!actions || m_holdsActions) return;
  actions->AddActionMap(&g_skipActions, ActionMapName);
  m_holdsActions = true;
}

void CCutSequenceList::OnDeinit() {
  ZInputActions* actions = Actions();
  if (actions && m_holdsActions) actions->ReleaseActionMap(actions->FindActionMapByReceiver(&g_skipActions));
  m_holdsActions = false;
}

// Init2 --------------------------------------------------------------------------------------------

void CCutSequenceList::OnStart() {
  // The auto-start below delivers Init2 to the list geom again: this routine has had its own.
  if (m_inInit2) return;
  m_activeCameraList = SceneRef("rActiveCameraList");
  m_length = 0.0f;
  ZLIST* list = Owner();
  for (int i = 0, n = list ? list->GetMemberCount() : 0; i < n; ++i) {
    ZGEOM* member = ZGEOM::GeomOf(list->GetMember(i));
    if (!member) continue;
    if (const CutSequenceTiming* timing = TimingOf(member)) {
      // The sequence is as long as its latest member end: members ending at 120 and 250 give 250.
      // A member without timing adds nothing to the length.
      m_length = std::max(m_length, timing->endFrame);
    } else {
      SysCom->SetSource(ZSRC)->Printf("Unable to locate sequence info for %s", member->GetShownName());
    }
  }
  if (m_autoStart) {
    ZGEOM* owner = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf("Autostarting cutscene %s", owner->GetShownName());
    // Both flags are set before the event goes out: m_inInit2 turns the nested Init2 of this
    // routine away, and with m_autoStart cleared a later Init2 does not start the sequence a
    // second time.
    m_autoStart = false;
    m_inInit2 = true;
    // The members and events on the list geom finish their Init2 before the sequence starts.
    const u32 ref = OwnerRef();
    owner->CallEvent(EVENT_START, 0, 0, owner);
    // The event may have deleted the list geom and this routine with it, so no field may be
    // touched before the reference is checked.
    if (!ZGEOM::RefAlive(ref)) return;
    m_inInit2 = false;
    SendToOwner(m_msgStart, 0);
  }
  m_substituteList = SceneRef("rCutSequenceObjects");
}

// The query lives on this stack frame and the scope makes it available as message data for the
// length of the call. The returned pointer leads into the member's own timing, so callers use it
// at once and ask again each frame.
const CutSequenceTiming* CCutSequenceList::TimingOf(ZGEOM* member) {
  CutSequenceTimingQuery query;
  ZMsgRecord<CutSequenceTimingQuery> scope(&query);
  member->ReceiveMessage(m_msgRequestData, scope.Data(), GetAttachedGeom());
  return query.answer;
}

// Messages -----------------------------------------------------------------------------------------

int CCutSequenceList::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == m_msgStart) {
    RequestStart(u32(data));
  } else if (message == m_msgSetDestPos) {
    m_posObject = u32(data);
  } else if (message == m_msgEnd) {
    // The end message is also what EndSequence sends to its own geom. The running check stops that
    // echo from ending the sequence again.
    if (m_running) EndSequence();
  } else if (message == m_msgPause || message == m_msgUnPause) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: CCutSequenceList does not pause (%s)",
                                    GetAttachedGeom()->GetShownName());
  }
  return 0;
}

// Start --------------------------------------------------------------------------------------------

void CCutSequenceList::RequestStart(u32 requester) {
  // Nothing publishes the level controller's map toggle: a start leaves the map alone.
  if (auto* hero = dynamic_cast<ZPlayer*>(VanguardGround())) hero->DragEnd(0);
  // Stored before the running check: a start that arrives in the middle of a sequence restarts
  // nothing, but its sender becomes the one told of the cancel, the last frame and the end.
  m_requester = requester;
  if (m_running) return;
  ZEngineDataBase* database = EngineDataBase();
  if (database) database->GetGlobalCom()->SetText("strCutsequenceAutostarted", "1");
  ZRenderDraw* window = FirstRenderWindow();
  // The window's count matters just to a sequence that wants the main camera. With a count of 1
  // such a sequence waits, while one without the main camera is held back by "VanguardDisabled"
  // alone.
  const bool cameraFree = !m_useMainCamera || !window || window->CutSequenceCount() == 0;
  if (SceneLong("VanguardDisabled") == 0 && cameraFree) {
    StartNow();
  } else {
    Enqueue(requester);
  }
}

void CCutSequenceList::StartNow() {
  m_startTime = EngineNow();
  // With index -1 and frame 0, the first update past frame 0 enters RunDueEvents and picks up the
  // first event. The members' started and ended flags are not reset here; EndSequence and the
  // property reading do that.
  m_currentEvent = -1;
  m_nextEventFrame = 0;
  m_running = true;
  m_finished = false;
  m_skipState = 0;
  if (m_useDestGroup || m_posObject) EnsureDestGroup();
  AddRunning();
}

void CCutSequenceList::EnsureDestGroup() {
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  ZGEOM* group = ZGEOM::GeomOf(m_destGroup);
  // The group is looked for by its kept reference, then by name, and is created last. One that
  // already exists keeps its place, since the position object is applied to a new group alone.
  if (!group) group = root->FindChild(DestGroupName);
  if (!group) {
    SysCom->SetSource(ZSRC)->Printf("creating CutSeqDestGroup");
    group = root->CreateChild(DestGroupName, "ZGROUP", false, true);
    if (!group) return;
    if (ZGEOM* position = ZGEOM::GeomOf(m_posObject)) {
      // Needed for the cleanup as well: DeleteCreatedDestGroup does nothing while this flag is
      // off, even for a group made here.
      m_useDestGroup = true;
      SysCom->SetSource(ZSRC)->Printf("using pos object");
      ZMat3 mat;
      ZVec3 pos;
      position->GetWorldMatPos(&mat, &pos);
      group->SetRootTM(mat, pos);
    }
    group->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    // Marks the group as this list's to delete. A group found by name is left alone at the end.
    m_destGroupCreated = true;
  }
  m_destGroup = ZGEOM::RefOf(group);
}

void CCutSequenceList::Enqueue(u32 requester) {
  REFTAB* queue = MakeQueue();
  const u32 self = OwnerRef();
  const char* name = GetAttachedGeom()->GetShownName();
  // A list waits at most once. The first entry keeps its requester, and that is the one handed
  // back when the sequence is started from the queue.
  if (queue->FindRecord(self)) {
    SysCom->SetSource(ZSRC)->Printf("%s is already in the queue. Not adding again", name);
    return;
  }
  SysCom->SetSource(ZSRC)->Printf("Inserting %s into queue", name);
  uword* record = queue->Add(self);
  record[QueueRequester] = requester;
  // The start message is kept with the entry, so whichever list ends first can send it without
  // knowing the waiting one.
  record[QueueMessage] = m_msgStart;
}

REFTAB* CCutSequenceList::Queue() { return s_queue; }

REFTAB* CCutSequenceList::MakeQueue() {
  if (s_queue) return s_queue;
  // The reference is published as a scene value when the table is made, and not again while the
  // same table lives.
  s_queue = new REFTAB(8, QueueExtraWords);
  if (CSharedCom* values = SceneValues())
    values->SetLongTyped(QueueValueName, s32(SysMem ? SysMem->RefOf(s_queue) : 0), COMTYPE_LONG);
  return s_queue;
}

void CCutSequenceList::DeleteQueueWhenEmpty() {
  // Kept as long as a list lives and an entry waits. With two lists left and one entry it stays;
  // with no entries, or with no lists left, it goes.
  if (!s_queue || (s_lists > 0 && s_queue->GetCount() > 0)) return;
  delete s_queue;
  s_queue = nullptr;
}

// The lists of "rRunningCutScenes" into refs (at most MaxRunning); the value 0 lists none.
static int ReadRunning(CSharedCom* values, s32* refs) {
  // The result of GetLongs is divided by the size of one value to get the count: 12 gives three
  // lists.
  const int count = int(values->GetLongs(CCutSequenceList::RunningValueName, refs, MaxRunning) / sizeof(s32));
  return int(std::remove(refs, refs + count, 0) - refs);
}

void CCutSequenceList::AddRunning() {
  CSharedCom* values = SceneValues();
  if (!values) return;
  s32 refs[MaxRunning] = {};
  int count = ReadRunning(values, refs);
  const s32 self = s32(OwnerRef());
  // A list already entered is not entered twice, so one removal is enough.
  if (std::find(refs, refs + count, self) != refs + count) return;
  if (count == MaxRunning) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s: too many running cut sequences",
                                    GetAttachedGeom()->GetShownName());
    return;
  }
  refs[count++] = self;
  values->SetIntArrayTyped(RunningValueName, refs, count, COMTYPE_REF);
}

void CCutSequenceList::RemoveRunning() {
  CSharedCom* values = SceneValues();
  if (!values) return;
  s32 refs[MaxRunning] = {};
  int count = ReadRunning(values, refs);
  s32* end = std::remove(refs, refs + count, s32(OwnerRef()));
  // RemoveRunning comes twice in the end of a sequence that forced a camera. The second call finds
  // nothing to take out and leaves the value as it is.
  if (end == refs + count) return;
  count = int(end - refs);
  // The last one out leaves the value 0.
  if (count == 0) {
    values->SetLongTyped(RunningValueName, 0, COMTYPE_REF);
  } else {
    values->SetIntArrayTyped(RunningValueName, refs, count, COMTYPE_REF);
  }
}

// Frame update -------------------------------------------------------------------------------------

float CCutSequenceList::FrameAt(ZTime now) const {
  // 1024 clock units make 25 frames: an elapsed 2048 gives 2048 * 25600 >> 10 = 51200, and 51200 /
  // 1024 = 50.0. The 64-bit product keeps long running times from overflowing.
  const s64 elapsed = s64(now) - s64(m_startTime);
  return float((elapsed * 25600) >> 10) / 1024.0f;
}

void CCutSequenceList::OnFrameUpdate() {
  // Comes before the running check because the debug keys are meant for a sequence that is idle.
  RunDebugKeys();
  if (!m_running) return;
  const float frame = FrameAt(EngineNow());
  // Starts come before ends, so a member whose whole span falls between two updates is still
  // started and then released: with a span of 10 to 12 and a step from frame 9 to 14, both happen
  // in this update.
  StartDueMembers(frame);
  EndDueMembers(frame);
  RunDueEvents(frame);
  // Finish set this in an earlier update. The last-frame messages are thus out one update before
  // the camera is given back and the end is sent.
  if (m_finished) return EndSequence();
  // The last frame is announced one frame early: a length of 250 is done from frame 249 on.
  const bool done = frame + 1.0f >= m_length;
  if (!m_lockPlayer) {
    const bool pressed = SkipPressed();
    // A skip takes three steps: no key held, then a key pressed, then let go. A key still held
    // from before the start therefore skips nothing until it has been released and pressed anew.
    // With m_lockPlayer set the steps are not taken at all.
    if (m_skipState == 0 && !pressed) {
      m_skipState = 1;
    } else if (m_skipState == 1 && pressed) {
      m_skipState = 2;
    } else if (m_skipState == 2 && !pressed) {
      // The requester hears of the cancel before Finish sends it the last frame, so it can tell a
      // skipped sequence from one that ran out.
      GetAttachedGeom()->SendMessageToRef(m_requester, EngineMessageId("CutSequence_Cancel"), OwnerRef());
      return Finish();
    }
  }
  if (done) Finish();
}

void CCutSequenceList::RunDebugKeys() {
  if (m_running || !SysInterface) return;
  if (SysInterface->DebugKeyPressed(DebugStartKeyI) || SysInterface->DebugKeyPressed(DebugStartKeyU))
    SendToOwner(m_msgStart, 0);
}

// Warns once per routine, not once per frame, although the update asks for each member again and
// again.
bool CCutSequenceList::HasFlags(int index) {
  if (index < m_memberCount) return true;
  if (!m_warnedMembers) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: %s has more members than when it was read (%d): those are left out",
        GetAttachedGeom()->GetShownName(), m_memberCount);
    m_warnedMembers = true;
  }
  return false;
}

// m_running is tested on each round because starting a member can send messages that end the
// sequence; the remaining members must then stay unstarted.
void CCutSequenceList::StartDueMembers(float frame) {
  ZLIST* list = Owner();
  for (int i = 0, n = list ? list->GetMemberCount() : 0; i < n && m_running; ++i) {
    if (!HasFlags(i) || m_started[size_t(i)]) continue;
    ZGEOM* member = ZGEOM::GeomOf(list->GetMember(i));
    const CutSequenceTiming* timing = member ? TimingOf(member) : nullptr;
    // The comparison is strict, so a member at frame 0 starts with the first update past 0.
    // Written with the negation, it also leaves out a start frame that is not a number.
    if (!timing || !(timing->startFrame < frame)) continue;
    StartMember(member);
    m_started[size_t(i)] = 1;
  }
}

void CCutSequenceList::EndDueMembers(float frame) {
  ZLIST* list = Owner();
  for (int i = 0, n = list ? list->GetMemberCount() : 0; i < n && m_running; ++i) {
    if (!HasFlags(i) || m_ended[size_t(i)]) continue;
    ZGEOM* member = ZGEOM::GeomOf(list->GetMember(i));
    const CutSequenceTiming* timing = member ? TimingOf(member) : nullptr;
    if (!timing || !(timing->endFrame < frame)) continue;
    // The member's own restore setting goes along, and the ended flag below keeps it from being
    // released again in the next update.
    ReleaseMember(member, timing->restore != 0);
    m_ended[size_t(i)] = 1;
  }
}

s32 CCutSequenceList::FrameAfterLength(s32 margin) const {
  // A damaged length is no reason to convert out of range.
  const float length = std::isfinite(m_length) ? std::clamp(m_length, -1.0e9f, 1.0e9f) : 0.0f;
  return s32(length) + margin;
}

void CCutSequenceList::RunDueEvents(float frame) {
  // Catches up on several events in one update. With events at 10 and 40 and the frame at 12, the
  // first round picks index 0 and frame 10, the second runs that event and sets frame 40, and the
  // loop stops.
  while (m_running && float(m_nextEventFrame) < frame) {
    if (m_currentEvent < 0 && !m_events.empty()) {
      m_currentEvent = 0;
      m_nextEventFrame = m_events[0].frame;
      continue;
    }
    if (m_currentEvent < 0 || size_t(m_currentEvent) >= m_events.size()) {
      // Nothing (more) to run in this sequence.
      m_nextEventFrame = FrameAfterLength(m_events.empty() ? NoEventsMargin : AfterLastEventMargin);
      return;
    }
    CCutSequenceEvent* event = m_events[size_t(m_currentEvent)].event;
    // The index and the next frame move on before the event runs. Execute may add or remove
    // events, and AddEvent and RemoveEvent then correct an index that already stands on the
    // following entry.
    ++m_currentEvent;
    m_nextEventFrame = size_t(m_currentEvent) < m_events.size() ? m_events[size_t(m_currentEvent)].frame
                                                                : FrameAfterLength(AfterLastEventMargin);
    event->Execute(m_duplicates, m_borrowed);
  }
}

bool CCutSequenceList::SkipPressed() const {
  ZInputActions* actions = Actions();
  if (!actions) return false;
  for (const char* name : SkipActionNames) {
    if (ZInputActionBase* action = actions->FindAction(name); action && actions->IsActive(action))
      return true;
  }
  return false;
}

void CCutSequenceList::ResetActions() {
  ZInputActions* actions = Actions();
  if (!actions) return;
  for (const char* name : ResetActionNames) actions->ClearActionStateByName(name);
}

void CCutSequenceList::Finish() {
  // Clears the skip keys so that the press that ended the sequence does not linger as an active
  // action. RestoreCamera leaves this out when m_finished is set.
  ResetActions();
  const u32 self = OwnerRef();
  GetAttachedGeom()->SendMessageToRef(m_requester, m_msgLastFrame, self);
  // The requester may delete the list in answer to the message. The reference was taken beforehand
  // because this object may no longer be there to ask.
  if (!ZGEOM::RefAlive(self)) return;
  SendToOwner(m_msgLastFrame, self);
  m_finished = true;
}

// Events -------------------------------------------------------------------------------------------

void CCutSequenceList::AddEvent(CCutSequenceEvent* event) {
  if (!event) return;
  for (const EventEntry& entry : m_events) {
    if (entry.event == event) return;
  }
  const s32 frame = event->GetFrame();
  // The new event goes before the first later one, so events on the same frame keep the order in
  // which they were added: with 10, 20 and 30 filed, another 20 lands between 20 and 30.
  auto at = std::find_if(m_events.begin(), m_events.end(),
                         [frame](const EventEntry& e) { return e.frame > frame; });
  const int index = int(at - m_events.begin());
  m_events.insert(at, {event, frame});
  // An event filed before the current one keeps the current one where it was.
  if (m_currentEvent >= 0 && index < m_currentEvent) ++m_currentEvent;
}

void CCutSequenceList::RemoveEvent(CCutSequenceEvent* event) {
  auto at = std::find_if(m_events.begin(), m_events.end(),
                         [event](const EventEntry& e) { return e.event == event; });
  if (at == m_events.end()) return;
  const int index = int(at - m_events.begin());
  m_events.erase(at);
  // With index 3 current, removing index 1 moves the current event to index 2, and its due frame
  // stays right.
  if (m_currentEvent > index) --m_currentEvent;
  // The current event went: the next one is due at its own frame.
  if (m_currentEvent == index && size_t(m_currentEvent) < m_events.size())
    m_nextEventFrame = m_events[size_t(m_currentEvent)].frame;
}

// Camera -------------------------------------------------------------------------------------------

void CCutSequenceList::RaiseLetterbox() {
  if (ZRenderDraw* window = FirstRenderWindow()) {
    // The count belongs to the window and is seen by all sequences. While it is above 0,
    // RequestStart queues the ones that want the main camera.
    ++window->CutSequenceCount();
    window->CutSequenceValue() = m_viewOption;
  }
}

void CCutSequenceList::LowerLetterbox() {
  if (ZRenderDraw* window = FirstRenderWindow()) {
    // The count does not drop below 0, even when it is lowered without a matching raise.
    if (window->CutSequenceCount() > 0) --window->CutSequenceCount();
    window->CutSequenceValue() = 0;
  }
}

void CCutSequenceList::SetCamera(ZGEOM* camera) {
  if (!camera) return;
  ZGEOM* mainCamera = m_useMainCamera ? SceneGeom("MainCamera") : nullptr;
  if (mainCamera) return OverrideMainCamera(camera, mainCamera);
  // Without the main camera control the sequence's camera is attached to the window itself.
  if (m_useMainCamera) {
    // Only the first camera of a sequence raises the count; later ones replace it, so that the
    // single lowering in RestoreCamera balances it.
    if (!m_forcedCamera) RaiseLetterbox();
    // Runs before AttachCamera changes m_forcedCamera, because it compares with the earlier camera
    // to keep that one off the list to be switched on again.
    SwitchOffWindowCameras();
  }
  AttachCamera(camera);
}

void CCutSequenceList::OverrideMainCamera(ZGEOM* camera, ZGEOM* mainCamera) {
  ZGEOM* owner = GetAttachedGeom();
  // The first camera of the sequence takes over the screen and the hero, a later one just replaces
  // the former. Doing the takeover twice would leave counts that the one restore does not undo.
  const bool first = m_forcedCamera == 0;
  if (!first) {
    owner->SendMessage(mainCamera, m_msgRemoveForceCamera, m_forcedCamera);
  } else {
    RaiseLetterbox();
  }
  if (auto* cam = dynamic_cast<ZCAMERA*>(camera)) {
    CSharedCom* values = SceneValues();
    float value = 0.0f;
    if (values && values->GetFloatValue("CameraNear", &value)) cam->SetNear(value);
    if (values && values->GetFloatValue("CameraFar", &value)) {
      float distance = 1.0f;
      // The far value is divided by the option when it can be read: 200 with an option of 2 gives
      // 100. Otherwise the scene's value is used as it is.
      if (CConfiguration::DrawDistanceOption.Read(&distance)) value /= distance;
      cam->SetFar(value);
    }
    auto* main = dynamic_cast<ZCAMERA*>(mainCamera);
    if (main && camera->GetName() && WildcardCompare(camera->GetName(), "*_overridebackcol") == 0) {
      cam->SetBackColor(main->GetBackColor());
      cam->SetCameraFlags(main->GetCameraFlags(), CAMFLAG_FOGDISABLED);
    }
    // Comes after the back colour may have been taken from the main camera, so the window gets the
    // colour the camera ends up with.
    if (ZRenderDraw* window = FirstRenderWindow()) window->SetBackColor(cam->GetBackColor());
  }
  const u32 cameraRef = ZGEOM::RefOf(camera);
  owner->SendMessage(mainCamera, m_msgAddForceCamera, cameraRef);
  owner->SendMessageToRef(SceneRef("rIngameBriefer"), m_msgEnableInfoDisplay, 0);
  if (first) {
    ResetActions();
    owner->SendMessageToRef(SceneRef("CUI"), EngineMessageId("DisableCUI"), 0);
    ZGEOM* hero = VanguardGround();
    if (auto* character = dynamic_cast<ZIKLNKOBJ*>(hero)) character->LockControl();
    if (auto* hands = dynamic_cast<ZLNKWHANDS*>(hero)) {
      // Kept so that RestoreMainCamera can show both items again, even if the hero holds something
      // else by then.
      m_heroSecondItem = ZGEOM::RefOf(hands->GetSecondHandItem());
      m_heroFirstItem = ZGEOM::RefOf(hands->GetFirstHandItem());
    }
    // From here other starts go to the queue. RestoreMainCamera takes the 1 off again.
    AddToSceneLong("VanguardDisabled", 1);
  }
  m_forcedCamera = cameraRef;
}

void CCutSequenceList::AttachCamera(ZGEOM* camera) {
  if (auto* cam = dynamic_cast<ZCAMERA*>(camera)) {
    if (ZRenderDraw* window = FirstRenderWindow()) {
      window->SetBackColor(cam->GetBackColor());
      window->AddRootGeom(cam, float(cam->GetWindowListPriority()));
    }
    if (auto* sound = dynamic_cast<ZDllSound*>(EngineSoundModule())) sound->SetListener(ZGEOM::RefOf(cam));
  }
  // A reference other than 0 is what tells RestoreCamera that there is something to undo.
  m_forcedCamera = ZGEOM::RefOf(camera);
}

void CCutSequenceList::RestoreCamera() {
  // A sequence that forced no camera leaves here, and so does a second call. The queue is not
  // looked at in that case.
  if (!m_forcedCamera) return;
  if (!m_finished) ResetActions();
  ZGEOM* mainCamera = m_useMainCamera ? SceneGeom("MainCamera") : nullptr;
  if (mainCamera) {
    RestoreMainCamera(mainCamera);
  } else {
    auto* cam = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_forcedCamera));
    ZRenderDraw* window = FirstRenderWindow();
    if (cam && window) window->RemoveRootGeom(cam);
    if (m_useMainCamera) LowerLetterbox();
  }
  // The list of cameras is filled only on the way without a main camera control, so after an
  // override there is nothing to switch on.
  SwitchOnWindowCameras();
  m_forcedCamera = 0;
  RemoveRunning();
  // Has to come last: the waiting list goes through RequestStart, which tests the window's count
  // and "VanguardDisabled". Started before both are lowered, it would be put back into the queue.
  StartFromQueue();
}

namespace {

// The running scene's file name without its folder and extension.
std::string RunningSceneTitle() {
  ZEngineDataBase* database = EngineDataBase();
  std::string title = FileNamePart(database ? database->GetSceneName() : "");
  // Cuts at the last dot only: "intro.part.ext" becomes "intro.part".
  if (size_t dot = title.rfind('.'); dot != std::string::npos) title.erase(dot);
  return title;
}

}  // namespace

void CCutSequenceList::SwitchOffWindowCameras() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  const bool keepWindowsCamera = RunningSceneTitle() == "Orrery_IntroController";
  for (ZGEOM* geom : window->GetRootGeoms()) {
    auto* cam = dynamic_cast<ZCAMERA*>(geom);
    // Cameras that are off already are passed over, so the restore does not switch on what was not
    // rendering before.
    if (!cam || !cam->IsRendering()) continue;
    const char* name = cam->GetName() ? cam->GetName() : "";
    if (!strcmp(name, "LWTVOSDCam") || !strcmp(name, "LWTVNoiseCam")) continue;
    if (keepWindowsCamera && !strcmp(name, "ZWindowsCamera")) continue;
    cam->DisableRendering();
    // The sequence's own earlier camera stays off: the restore gives the window back as it was.
    if (ZGEOM::RefOf(cam) != m_forcedCamera) m_switchedOffCameras.push_back(ZGEOM::RefOf(cam));
  }
}

void CCutSequenceList::SwitchOnWindowCameras() {
  // References are kept instead of pointers, so a camera deleted during the sequence is simply
  // passed over.
  for (u32 ref : m_switchedOffCameras)
    if (auto* cam = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(ref))) cam->EnableRendering();
  m_switchedOffCameras.clear();
}

// Tells whether any sequence holds the hero, not this one in particular, since the value is shared
// by the scene.
bool CCutSequenceList::HoldsTheHero() { return SceneLong("VanguardDisabled") > 0; }

void CCutSequenceList::RestoreMainCamera(ZGEOM* mainCamera) {
  ZGEOM* owner = GetAttachedGeom();
  LowerLetterbox();
  owner->SendMessageToRef(SceneRef("rIngameBriefer"), m_msgEnableInfoDisplay, 1);
  owner->SendMessage(mainCamera, m_msgRemoveForceCamera, m_forcedCamera);
  owner->SendMessageToRef(SceneRef("CUI"), EngineMessageId("EnableCUI"), 0);
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(VanguardGround())) character->UnlockControl();
  // A reference of 0, or one to an item that is gone, is passed over by SetItemHidden.
  SetItemHidden(m_heroSecondItem, false);
  SetItemHidden(m_heroFirstItem, false);
  m_heroSecondItem = m_heroFirstItem = 0;
  AddToSceneLong("VanguardDisabled", -1);
}

void CCutSequenceList::StartFromQueue() {
  if (!s_queue || s_queue->GetCount() == 0) return;
  const uword* record = s_queue->GetRecordAt(0);
  // The values are copied out first, because the record belongs to the table and is gone after the
  // removal below.
  const u32 list = u32(record[0]);
  const u32 requester = u32(record[QueueRequester]);
  const u16 message = u16(record[QueueMessage]);
  // Taken off before the start message: if the list still cannot start, Enqueue must not find it
  // there and refuse it.
  s_queue->Remove(list);
  ZGEOM* waiting = ZGEOM::GeomOf(list);
  if (!waiting) return;
  SysCom->SetSource(ZSRC)->Printf("Starting %s from queue", waiting->GetShownName());
  // The kept requester travels as the message's data, which OnMessage hands to RequestStart, just
  // as in a direct start.
  waiting->ReceiveMessage(message, requester, GetAttachedGeom());
}

// End ----------------------------------------------------------------------------------------------

void CCutSequenceList::EndSequence() {
  // Taken at the start, so that after each call that may delete the list geom the reference can be
  // tested without touching this object.
  const u32 self = OwnerRef();
  RestoreCamera();
  // A sequence that forced no camera is listed as running all the same.
  RemoveRunning();
  // Not running from here: an object told of the end that ends the list again finds it idle.
  m_running = false;
  GiveAllBack();
  if (!ZGEOM::RefAlive(self)) return;
  // StartNow relies on this: with the old flags left standing, no member would start or end in the
  // next run.
  std::fill(m_started.begin(), m_started.end(), 0);
  std::fill(m_ended.begin(), m_ended.end(), 0);
  if (m_requester) {
    const u32 requester = m_requester;
    // Emptied before the message goes out, so the requester is told once and a requester filed
    // during the call is not wiped afterwards.
    m_requester = 0;
    GetAttachedGeom()->SendMessageToRef(requester, m_msgEnd, self);
    if (!ZGEOM::RefAlive(self)) return;
  }
  // Follows GiveAllBack, since the group is deleted only when it has no children left.
  DeleteCreatedDestGroup();
  SendToOwner(m_msgEnd, 0);
}

void CCutSequenceList::DeleteCreatedDestGroup() {
  if (!m_useDestGroup || !m_destGroupCreated) return;
  auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_destGroup));
  if (group && group->GetChildCount() == 0) {
    group->GetNode()->Delete();
    group->GetNode()->Release();
  }
  // The reference is forgotten once the group is gone. While other objects still stand in it, the
  // group and the created flag stay, and the next end tries again.
  if (!group || !ZGEOM::RefAlive(m_destGroup)) {
    m_destGroup = 0;
    m_destGroupCreated = false;
  }
}

// Saved state --------------------------------------------------------------------------------------

bool CCutSequenceList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_destGroup)->Write(m_heroSecondItem)->Write(m_heroFirstItem)->Write(m_posObject);
  writer->Write(m_forcedCamera)->Write(m_requester)->Write(m_activeCameraList);
  // The order must match the one in LoadState, as the values are saved without names.
  const bool flags[] = {m_playerLocked,  m_running,    m_finished,     m_destGroupCreated,
                        m_useMainCamera, m_lockPlayer, m_useDestGroup, m_autoStart};
  for (bool flag : flags) writer->Write(u8(flag ? 1 : 0));
  writer->Write(s32(m_startTime))->Write(m_length)->Write(m_reserved);
  writer->Write(s32(m_memberCount));
  for (u8 flag : m_started) writer->Write(flag);
  for (u8 flag : m_ended) writer->Write(flag);
  // No current event is saved as the number of events: with 5 events that is 5, which PostLoad
  // finds out of range and turns back into -1. The same happens after the last event has run, but
  // the saved next frame then lies far past the end, so the events do not start over.
  const s32 index = m_currentEvent < 0 ? s32(m_events.size()) : m_currentEvent;
  writer->Write(index)->Write(m_nextEventFrame);
  writer->Write(m_duplicates)->Write(m_borrowed);
  // Each list writes the shared queue, and makes an empty one if there is none, so that the loader
  // finds a table at this place.
  writer->Write(MakeQueue());
  return true;
}

bool CCutSequenceList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_destGroup);
  reader->Read(&m_heroSecondItem);
  reader->Read(&m_heroFirstItem);
  reader->Read(&m_posObject);
  reader->Read(&m_forcedCamera);
  reader->Read(&m_requester);
  reader->Read(&m_activeCameraList);
  bool* const flags[] = {&m_playerLocked,  &m_running,    &m_finished,     &m_destGroupCreated,
                         &m_useMainCamera, &m_lockPlayer, &m_useDestGroup, &m_autoStart};
  for (bool* flag : flags) {
    u8 value = 0;
    reader->Read(&value);
    *flag = value != 0;
  }
  s32 start = 0;
  reader->Read(&start);
  m_startTime = start;
  reader->Read(&m_length);
  reader->Read(&m_reserved);
  s32 count = 0;
  reader->Read(&count);
  // Tested before the count is used as a size, so a damaged save cannot ask for a huge or negative
  // allocation.
  if (count < 0 || count > MaxSavedMembers) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s: saved member count %d is damaged",
                                    GetAttachedGeom()->GetShownName(), count);
    reader->SetFailed();
    return false;
  }
  // The flags are as many as were saved; members past them are left out until the next reading.
  m_memberCount = count;
  m_started.assign(size_t(count), 0);
  m_ended.assign(size_t(count), 0);
  for (u8& flag : m_started) reader->Read(&flag);
  for (u8& flag : m_ended) reader->Read(&flag);
  // Kept aside because the events may not have filed themselves yet. PostLoad checks the index
  // against the table in its second pass.
  reader->Read(&m_savedEventIndex);
  reader->Read(&m_nextEventFrame);
  m_duplicates->Clear();
  m_borrowed->Clear();
  reader->Read(m_duplicates);
  reader->Read(m_borrowed);
  REFTAB* queue = MakeQueue();
  // The queue is shared, and each list reads it in turn. Clearing it first keeps the entries
  // another list has just loaded from mixing with these.
  queue->Clear();
  reader->Read(queue);
  m_currentEvent = -1;
  // The length is compared with the frame in each update: one that is not a number would never
  // count as reached, and the sequence would not run out.
  if (!std::isfinite(m_length)) m_length = 0.0f;
  if (reader->HasFailed()) {
    // Nothing of a damaged record is run or given back.
    m_running = m_finished = false;
    m_duplicates->Clear();
    m_borrowed->Clear();
    queue->Clear();
    return false;
  }
  // The window's count is no part of a save: a sequence loaded while it holds the screen counts
  // itself again, as the one its destructor lowers.
  if (m_running && m_useMainCamera && m_forcedCamera) RaiseLetterbox();
  return true;
}

void CCutSequenceList::PostLoad(int pass) {
  // Events file themselves through AddEvent in an order of their own, so the index means something
  // only once the table is complete.
  if (pass != 1) return;
  // The events are back in the table after pass 0; an index past it is none.
  m_currentEvent =
      m_savedEventIndex >= 0 && size_t(m_savedEventIndex) < m_events.size() ? m_savedEventIndex : -1;
  m_savedEventIndex = -1;
}
