/*
 * Decides which registered seers can see which registered objects and tells the seers when that
 * changes. Messages fill two fixed tables, and each seer holds one state word per object that
 * packs an active flag, a visible flag and a countdown to the next test. The frame update walks
 * the seers round-robin under a budget, counts the pairs down and tests those that are due by
 * range, then view cone, then a line through the scene. Results go through SetVisible, which keeps
 * the flag and sends the messages. Two cursors carry unfinished work into the next frame, so a
 * pair must be activated before it is tested.
 */
#include "engine/eventsbase/checkvisible.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zcoliline.h"

ZROUT_CLASSINFO(ZLIST_CheckVisible, "CheckVisible", "ZLIST", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

constexpr float TicksPerTimeUnit = 0.05859375f;  // 60 / 1024: pair countdowns count 1/60 s
constexpr ZTime SlowWrapTime = 2048;             // 2 s for one round of every seer
constexpr float EyeRise = 30.0f;
constexpr float DeadTargetLift = 10.0f;
constexpr float NearDistance = 200.0f;
constexpr float MaxDistance = 10000.0f;
constexpr float RecheckTicks = 60.0f;
// Pi / 360: turns a full view angle in degrees into half that angle in radians, ready for the
// cosine kept as a seer's cone.
constexpr float DegreesToHalfRadians = 0.008726646f;
// The scene's line query for sight: every class of 16, back faces counted, static and moving geoms.
constexpr uword SightClasses = 16;
constexpr u32 ColourOutOfRange = 0xFFFFFF00;
constexpr u32 ColourBlocked = 0xFFFF0000;
constexpr u32 ColourClear = 0xFF00FF00;

float g_invisible = 0.0f;
float g_showVisible = 0.0f;
float g_showVisibleLight = 0.0f;
// Number of live checkers. They share the console switches above, so the first one registers the
// commands and the last one takes them away.
int g_checkers = 0;

CConsoleCommandFloat& InvisibleCommand() {
  static CConsoleCommandFloat command("Invisible", "Nobody sees the characters while not 0", &g_invisible,
                                      SwitchRange);
  return command;
}
CConsoleCommandFloat& ShowVisibleCommand() {
  static CConsoleCommandFloat command("Show_Visible", "Draws the characters' lines of sight", &g_showVisible,
                                      SwitchRange);
  return command;
}
CConsoleCommandFloat& ShowVisibleLightCommand() {
  static CConsoleCommandFloat command("Show_Visible_Light", "Draws the light the characters are seen in",
                                      &g_showVisibleLight, SwitchRange);
  return command;
}

void RegisterCommands() {
  // The count goes up before the interface is looked at, so it stays in step with
  // UnregisterCommands even when there is no system interface.
  if (g_checkers++ != 0 || !SysInterface) return;
  SysInterface->RegisterConsoleCommand(&InvisibleCommand());
  SysInterface->RegisterConsoleCommand(&ShowVisibleCommand());
  SysInterface->RegisterConsoleCommand(&ShowVisibleLightCommand());
}

void UnregisterCommands() {
  if (--g_checkers != 0 || !SysInterface) return;
  SysInterface->UnregisterConsoleCommand(&InvisibleCommand());
  SysInterface->UnregisterConsoleCommand(&ShowVisibleCommand());
  SysInterface->UnregisterConsoleCommand(&ShowVisibleLightCommand());
}

bool Invisible() { return g_invisible != 0.0f; }

// Scripts pass floats as raw bits in a message word. The low 32 bits are copied, not converted:
// 0x3F800000 gives 1.0.
float FloatOf(uword word) {
  u32 bits = u32(word);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// For log lines only: a ref that no longer resolves gives a placeholder text, so Printf still gets
// a string.
const char* NameOf(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  return geom ? geom->GetShownName() : "<NONAME>";
}

// A geom without a node counts as inactive too. The geom itself must not be null, so callers check
// that first.
bool IsInactive(ZGEOM* geom) { return !geom->GetNode() || geom->GetNode()->Has(ZBaseGeom::Inactive); }

// An actor the game has taken out of the sight checks neither looks nor is seen.
bool ActorOutOfPlay(ZGEOM* geom) {
  // The cast gives null for a geom that is not an actor, and such a geom is never out of play.
  auto* actor = dynamic_cast<ZActor*>(geom);
  return actor && !actor->IsGameFlagSet();
}

// May be null when there is no database, so callers test the result before they use it.
ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

float& CCheckVisible::InvisibleValue() { return g_invisible; }
float& CCheckVisible::ShowVisibleValue() { return g_showVisible; }

CCheckVisible::CCheckVisible()
    : m_messages{{"Msg_SeerAdd", 0, &CCheckVisible::OnSeerAdd},
                 {"Msg_SeerDel", 0, &CCheckVisible::OnSeerDel},
                 {"Msg_ObjectAdd", 0, &CCheckVisible::OnObjectAdd},
                 {"Msg_ObjectDel", 0, &CCheckVisible::OnObjectDel},
                 {"Msg_SeerObjectAdd", 0, &CCheckVisible::OnSeerObjectAdd},
                 {"Msg_SetVisRange", 0, &CCheckVisible::OnSetVisRange},
                 {"Msg_SetVisFov", 0, &CCheckVisible::OnSetVisFov},
                 {"Msg_SetVisOffset", 0, &CCheckVisible::OnSetVisOffset},
                 {"Msg_SetVisLightMultiplier", 0, &CCheckVisible::OnSetVisLightMultiplier},
                 {"Msg_SetVisDistMultiplier", 0, &CCheckVisible::OnSetVisDistMultiplier},
                 {"Msg_ForceVisible", 0, &CCheckVisible::OnForceVisible},
                 {"Msg_GetAllVisible", 0, &CCheckVisible::OnGetAllVisible},
                 {"Msg_CheckVisibleTo", 0, &CCheckVisible::OnCheckVisibleTo},
                 {"Msg_SendVisiblePing", 0, &CCheckVisible::OnSendVisiblePing},
                 {"Msg_ResetTimers", 0, &CCheckVisible::OnResetTimers}} {
  // OnMessage compares ids, not names, so the ids have to be filled in before the first message
  // arrives.
  for (MessageEntry& entry : m_messages) entry.id = EngineMessageId(entry.name);
  m_msgObjectVisible = EngineMessageId("ObjectVisible");
  m_msgObjectNotVisible = EngineMessageId("ObjectNotVisible");
  // The first round of seers is timed from here; OnFrameUpdate sets this again at each wrap.
  m_wrapTime = EngineNow();
  RegisterCommands();
}

CCheckVisible::~CCheckVisible() {
  // Finds an empty list when OnDeinit has already run, so doing it twice does no harm.
  RemoveDebugLines();
  UnregisterCommands();
}

void CCheckVisible::OnDeinit() { RemoveDebugLines(); }

// Runs at most one handler. The result is 0 whether or not the message was known; answers go back
// through the message record instead.
int CCheckVisible::OnMessage(u16 message, uword data) {
  for (const MessageEntry& entry : m_messages) {
    if (IsMessage(message, entry.id)) {
      (this->*entry.handler)(data);
      break;
    }
  }
  return 0;
}

// Slots ----------------------------------------------------------------------------------------------

int CCheckVisible::FindSeer(u32 seer) {
  // Ref 0 marks a free slot, so searching for it would wrongly match the first empty one.
  if (!seer) return -1;
  for (int i = 0; i < MaxSeers; ++i)
    if (m_seers[i].seer == seer) return i;
  return -1;
}

int CCheckVisible::FindObject(u32 object) const {
  if (!object) return -1;
  for (int i = 0; i < MaxObjects; ++i)
    if (m_objects[i].object == object) return i;
  return -1;
}

// Read once, at registration. AddSeer stores the same bits in a seer, where they are tested as
// CheckVisibleSeer::IkCharacter, so the flags of the two types must keep matching values.
s32 CCheckVisible::KindFlags(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  if (!geom) return 0;
  s32 flags = geom->IsKindOf(ZCTRLIKLNKOBJ::TypeId) ? CheckVisibleObject::IkCharacter : 0;
  return flags | (geom->IsKindOf(ZActor::TypeId) ? CheckVisibleObject::Actor : 0);
}

// A seer already registered gets its existing slot back with range, cone and pair states
// untouched. Ref 0 gives -1 without a warning, a full table gives -1 with one.
int CCheckVisible::AddSeer(u32 seer) {
  int found = FindSeer(seer);
  if (found >= 0 || !seer) return found;
  for (int i = 0; i < MaxSeers; ++i) {
    CheckVisibleSeer& slot = m_seers[i];
    if (slot.seer) continue;
    slot = CheckVisibleSeer{};
    slot.seer = seer;
    slot.range = DefaultRange;
    slot.cone = DefaultCone;
    slot.lightMultiplier = 1.0f;
    slot.flags = KindFlags(seer);
    // Countdown time runs from registration, so the first turn does not see a huge elapsed time.
    slot.lastTime = EngineNow();
    return i;
  }
  // The table never grows: the seer simply does not look.
  SysCom->SetSource(ZSRC)->Printf("WARNING: CheckVisible has no room for the seer %s (%d taken)",
                                  NameOf(seer), MaxSeers);
  return -1;
}

int CCheckVisible::AddObject(u32 object) {
  int found = FindObject(object);
  if (found >= 0 || !object) return found;
  for (int i = 0; i < MaxObjects; ++i) {
    if (m_objects[i].object) continue;
    m_objects[i] = {object, KindFlags(object)};
    return i;
  }
  SysCom->SetSource(ZSRC)->Printf("WARNING: CheckVisible has no room for the object %s (%d taken)",
                                  NameOf(object), MaxObjects);
  return -1;
}

// A new pair starts unseen with a countdown of 0, so it is due at once. A pair already active is
// left alone, since resetting it would lose its visible flag and make SetVisible announce the
// object again.
void CCheckVisible::Activate(CheckVisibleSeer* seer, int object) {
  if (!(seer->states[object] & PairActive)) seer->states[object] = PairActive;
}

// The message goes out through the geom this routine is attached to, with the object's ref as
// data. Without such a geom nothing is sent, though the pair's flag has already changed.
void CCheckVisible::NotifySeer(u32 seer, u16 message, u32 object) {
  if (ZGEOM* list = GetAttachedGeom()) list->SendMessageToRef(seer, message, object);
}

// Sends a message only when the flag changes, so repeated tests with the same result stay silent;
// forced repeats ObjectVisible for a pair already seen. While the Invisible switch is on, a
// request for visible is handled as not visible, which also takes back sight gained earlier.
void CCheckVisible::SetVisible(int seer, int object, bool visible, bool forced) {
  u16& state = m_seers[seer].states[object];
  if (!Invisible() && visible) {
    if (!(state & PairVisible) || forced) {
      // The flag is written before the message goes out, so a seer that answers by asking CanSee
      // gets the new state.
      state |= PairVisible;
      NotifySeer(m_seers[seer].seer, m_msgObjectVisible, m_objects[object].object);
    }
  } else if (state & PairVisible) {
    state &= u16(~PairVisible);
    NotifySeer(m_seers[seer].seer, m_msgObjectNotVisible, m_objects[object].object);
  }
}

// Answers from the stored flags and makes no new line test, so the result is as old as the pair's
// last test. An object that is not registered gives a warning and false.
bool CCheckVisible::CanSee(int seerIndex, u32 object) {
  if (Invisible() || seerIndex < 0 || seerIndex >= MaxSeers) return false;
  int index = FindObject(object);
  if (index < 0) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: CanSee(): %s does not look at %s",
                                    NameOf(m_seers[seerIndex].seer), NameOf(object));
    return false;
  }
  u16 state = m_seers[seerIndex].states[index];
  return (state & PairActive) && (state & PairVisible);
}

void CCheckVisible::DelObject(u32 object) {
  int index = FindObject(object);
  if (index < 0) {
    SysCom->SetSource(ZSRC)->Printf("Warning: CCheckVisible::DelObject() %s is not a registered object",
                                    NameOf(object));
    return;
  }
  for (int s = 0; s < MaxSeers; ++s) {
    if (!m_seers[s].seer) continue;
    // This must come before the state and the slot are cleared: SetVisible needs the visible flag
    // to know whether to send ObjectNotVisible, and the slot's ref to name the object.
    SetVisible(s, index, false, false);
    // Zeroed so that the next object given this slot does not inherit an active or visible pair.
    m_seers[s].states[index] = 0;
  }
  m_objects[index] = CheckVisibleObject{};
}

// Messages -------------------------------------------------------------------------------------------

ScriptMessageRecord* CCheckVisible::RecordOf(uword data) {
  // Gives null for data that is not such a record, which is why the handlers return early on null.
  return ZMsgRecord<ScriptMessageRecord>::From(data);
}

// The warning is used as the Printf format, so it must contain exactly one %s, which takes the
// seer's name.
int CCheckVisible::SeerOrWarn(u32 seer, const char* warning) {
  int index = FindSeer(seer);
  if (index < 0) SysCom->SetSource(ZSRC)->Printf(warning, NameOf(seer));
  return index;
}

// Only logs the error; no seer is registered by this message.
void CCheckVisible::OnSeerAdd(uword data) {
  SysCom->SetSource(ZSRC)->Printf("Error: Msg_SeerAdd - Use Msg_SeerObjectAdd instead - %s",
                                  NameOf(u32(data)));
}

void CCheckVisible::OnSeerDel(uword data) {
  int index = FindSeer(u32(data));
  // The pair states go with the slot, and the seer is sent no ObjectNotVisible for what it was
  // seeing.
  if (index >= 0) m_seers[index] = CheckVisibleSeer{};
}

// Pairs the object with the seers registered at this moment. A seer added later is not paired with
// it until Msg_SeerObjectAdd or another Msg_ObjectAdd asks for it.
void CCheckVisible::OnObjectAdd(uword data) {
  int object = AddObject(u32(data));
  if (object < 0) return;
  for (CheckVisibleSeer& seer : m_seers)
    if (seer.seer) Activate(&seer, object);
}

void CCheckVisible::OnObjectDel(uword data) { DelObject(u32(data)); }

void CCheckVisible::OnSeerObjectAdd(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer = AddSeer(u32(record->words[0]));
  int object = AddObject(u32(record->words[1]));
  // If only one of the two found room, it stays registered but no pair becomes active.
  if (seer >= 0 && object >= 0) Activate(&m_seers[seer], object);
}

void CCheckVisible::OnSetVisRange(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer = SeerOrWarn(u32(record->words[0]), "Warning: OnSetVisRange() %s is not a registered seer");
  if (seer >= 0) m_seers[seer].range = std::clamp(FloatOf(record->words[1]), MinRange, MaxRange);
}

void CCheckVisible::OnSetVisFov(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer = SeerOrWarn(u32(record->words[0]), "Warning: OnSetVisFov() %s is not a registered seer");
  if (seer < 0) return;
  float degrees = std::clamp(FloatOf(record->words[1]), 0.0f, 360.0f);
  // The cone is kept as the cosine of half the angle, so TestPair can compare it with a dot
  // product. 90 degrees gives cos 45 = 0.707, and 360 gives -1, which takes in every direction.
  m_seers[seer].cone = std::cos(degrees * DegreesToHalfRadians);
}

// Words 1 to 3 are x, y and z in the seer's local space. EyeOf uses them only for seers that do
// not look from a head bone.
void CCheckVisible::OnSetVisOffset(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer = SeerOrWarn(u32(record->words[0]), "Warning: OnSetVisOffset() %s is not a registered seer");
  if (seer >= 0)
    m_seers[seer].eyeOffset = {FloatOf(record->words[1]), FloatOf(record->words[2]),
                               FloatOf(record->words[3])};
}

void CCheckVisible::OnSetVisLightMultiplier(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer =
      SeerOrWarn(u32(record->words[0]), "Warning: OnSetVisLightMultiplier() %s is not a registered seer");
  if (seer >= 0) m_seers[seer].lightMultiplier = FloatOf(record->words[1]);
}

// Here the data word is the float itself, not a record. It scales the range of every seer.
void CCheckVisible::OnSetVisDistMultiplier(uword data) { m_distanceMultiplier = FloatOf(data); }

void CCheckVisible::OnForceVisible(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  u32 seerRef = u32(record->words[0]);
  u32 objectRef = u32(record->words[1]);
  int seer = FindSeer(seerRef);
  int object = FindObject(objectRef);
  if (seer < 0 || object < 0) {
    SysCom->SetSource(ZSRC)->Printf("Warning: OnForceVisible() Seer %s or Object %s not found",
                                    NameOf(seerRef), NameOf(objectRef));
    return;
  }
  // Neither the active flag nor the countdown changes, so the pair's next regular test may take
  // the sight back, and CanSee still says no for a pair that was never activated.
  SetVisible(seer, object, true, true);
}

// Repeats ObjectVisible to one seer for what it already sees. The call has to be forced, as an
// unchanged flag would otherwise send nothing.
void CCheckVisible::OnGetAllVisible(uword data) {
  int seer = FindSeer(u32(data));
  if (seer < 0) return;
  for (int o = 0; o < MaxObjects; ++o)
    if (m_objects[o].object && (m_seers[seer].states[o] & PairVisible)) SetVisible(seer, o, true, true);
}

void CCheckVisible::OnCheckVisibleTo(uword data) {
  ScriptMessageRecord* record = RecordOf(data);
  if (!record) return;
  int seer = SeerOrWarn(u32(record->words[0]), "WARNING: OnCheckVisibleTo(): %s is not a seer");
  // The answer, 1 or 0, goes back in word 2 of the caller's record. For a seer that is not
  // registered the word is left as the caller set it.
  if (seer >= 0) record->words[2] = CanSee(seer, u32(record->words[1])) ? 1 : 0;
}

// The counterpart of OnGetAllVisible: one object is announced again to each seer that sees it.
void CCheckVisible::OnSendVisiblePing(uword data) {
  int object = FindObject(u32(data));
  if (object < 0) return;
  for (int s = 0; s < MaxSeers; ++s)
    if (m_seers[s].seer && (m_seers[s].states[object] & PairVisible)) SetVisible(s, object, true, true);
}

void CCheckVisible::OnResetTimers(uword) {
  // Keeps the two flags and zeroes the countdown bits, so active pairs fall due the next time
  // their seer's turn has ticks to count.
  for (CheckVisibleSeer& seer : m_seers)
    for (u16& state : seer.states) state &= u16(PairActive | PairVisible);
}

// Debug lines ----------------------------------------------------------------------------------------

void CCheckVisible::RemoveDebugLines() {
  ZROOM* root = RootGroup();
  for (int handle : m_debugLines)
    if (root) root->RemoveDebugLine(handle);
  // The handles are forgotten even without a root group to remove them from.
  m_debugLines.clear();
}

// Lines last until the next frame update, which removes them before it draws new ones.
void CCheckVisible::AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  if (g_showVisible == 0.0f) return;
  if (ZROOM* root = RootGroup()) m_debugLines.push_back(root->AddDebugLine(from, to, colour));
}

// The frame update -----------------------------------------------------------------------------------

void CCheckVisible::OnFrameUpdate() {
  ZProfileScope profile("Visible");
  RemoveDebugLines();
  FrameBudget& budget = m_budget;
  // A fresh budget also drops the cached targets, so each object's position is worked out again
  // this frame, once at most.
  budget = FrameBudget{};
  budget.now = EngineNow();
  // Counts slots, empty ones included, so no seer gets two turns in a frame. The wrap is handled
  // before the exit test: a frame that ends on the last slot still closes the round and leaves the
  // cursor at 0.
  for (int visited = 0;; ++visited) {
    if (m_seerCursor >= MaxSeers) {
      ZTime round = ZTimeSub(budget.now, m_wrapTime);
      if (s32(round) > s32(SlowWrapTime))
        SysCom->SetSource(ZSRC)->Printf("Warning: CheckVisible update took %f seconds. Sight might suffer..",
                                        double(ZTimeToSeconds(round)));
      m_wrapTime = budget.now;
      m_seerCursor = 0;
    }
    if (visited == MaxSeers) return;
    if (m_seers[m_seerCursor].seer) {
      // Leaves without moving the cursor, so this seer is the first one served next frame.
      if (budget.seers == 0) return;
      --budget.seers;
      if (RunSeerTurn(m_seerCursor, &budget) == TurnEnd::StopFrame) return;
    }
    ++m_seerCursor;
  }
}

bool CCheckVisible::CanLook(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  return geom && !IsInactive(geom) && !ActorOutOfPlay(geom);
}

CCheckVisible::TurnEnd CCheckVisible::RunSeerTurn(int index, FrameBudget* budget) {
  CheckVisibleSeer& seer = m_seers[index];
  if (!CanLook(seer.seer)) {
    // Remembered so that, once the seer can look again, its active pairs are tested whatever their
    // countdowns say.
    seer.flags |= CheckVisibleSeer::Blind;
    return TurnEnd::Done;
  }
  const float elapsed = float(s32(ZTimeSub(budget->now, seer.lastTime))) * TicksPerTimeUnit;
  // Whole ticks are used now and the rest is carried in fraction. 100 time units are 5.86 ticks: 5
  // are counted and 0.86 kept; another 100 bring the rest to 1.72, so that turn counts 6 and keeps
  // 0.72.
  s32 ticks = s32(elapsed);
  seer.fraction += elapsed - float(ticks);
  if (seer.fraction > 1.0f) ++ticks, seer.fraction -= 1.0f;
  if (ticks <= 0) return TurnEnd::Done;
  // No countdown can exceed CountdownMask, so a larger tick count would change nothing: every pair
  // is due already.
  ticks = std::min<s32>(ticks, CountdownMask);
  const Eye eye = EyeOf(seer);
  const bool wasBlind = seer.flags & CheckVisibleSeer::Blind;
  // Starts past 0 only when a frame stopped inside a row; the pairs before the cursor have then
  // had their turn.
  for (int o = m_objectCursor; o < MaxObjects; ++o) {
    u16& state = seer.states[o];
    if (!(state & PairActive)) continue;
    // With 60 left and 6 ticks gone, 54 is stored; below 1 the pair is due.
    const s32 left = s32(state & CountdownMask) - ticks;
    if (wasBlind || left < 1) {
      if (TestPair(index, o, eye, budget) == TurnEnd::StopFrame) {
        // The cursor keeps this pair as the next to test. lastTime is not moved, so the pairs
        // still waiting get their full elapsed time next frame.
        m_objectCursor = o;
        return TurnEnd::StopFrame;
      }
    } else {
      state = u16((state & ~CountdownMask) | u16(left));
    }
  }
  // The row is finished, so the next turn begins at the first object again.
  m_objectCursor = 0;
  // The last line test of the frame went to this seer: its turn is taken again next frame.
  if (budget->lineTests == 0) return TurnEnd::StopFrame;
  // Cleared only after a complete row. Had it been cleared earlier, a row cut short would leave
  // the remaining pairs to their old countdowns.
  seer.flags &= ~CheckVisibleSeer::Blind;
  seer.lastTime = budget->now;
  return TurnEnd::Done;
}

// The seer's ref must resolve, which RunSeerTurn makes sure of through CanLook. Characters look
// from the head bone along the third row of its world matrix, others from eyeOffset along their
// local z axis.
CCheckVisible::Eye CCheckVisible::EyeOf(const CheckVisibleSeer& seer) {
  ZGEOM* geom = ZGEOM::GeomOf(seer.seer);
  auto* ik = dynamic_cast<ZIKLNKOBJ*>(geom);
  if ((seer.flags & CheckVisibleSeer::IkCharacter) && ik) {
    ZMat3 mat;
    ZVec3 pos;
    ik->GetLocalMatPos(&mat, &pos);
    ik->GetBoneMatrix(ik->GetHeadBone(), &mat, &pos);
    // Added while the position is still local, so the rise follows the character's own up axis.
    pos.y += EyeRise;
    ik->LocalToWorldMatPos(&mat, &pos);
    return {pos, mat.r[2]};
  }
  return {geom->LocalToWorldPoint(seer.eyeOffset), geom->LocalToWorldDir({0.0f, 0.0f, 1.0f})};
}

const CCheckVisible::Target& CCheckVisible::TargetOf(int object, FrameBudget* budget) {
  Target& target = budget->targets[object];
  if (target.computed) return target;
  // Set before the checks, so an unusable target is remembered too and not looked up again by the
  // next seer.
  target.computed = true;
  ZGEOM* geom = ZGEOM::GeomOf(m_objects[object].object);
  target.usable = geom && !IsInactive(geom) && !ActorOutOfPlay(geom);
  if (!target.usable) return target;
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom);
  if (!(m_objects[object].flags & CheckVisibleObject::IkCharacter) || !character) {
    target.point = geom->LocalToWorldPoint({});
    return target;
  }
  // A dead computer-controlled character is looked for at the pelvis instead of the head, and the
  // point is then lifted by 10 in world height.
  const bool lying = character->GetControlMode() == ZCTRLIKLNKOBJ::ComputerControl && character->IsDead();
  ZMat3 mat;
  ZVec3 pos;
  character->GetLocalMatPos(&mat, &pos);
  character->GetBonePosition(lying ? character->GetPelvisBone() : character->GetHeadBone(), &pos);
  target.point = character->LocalToWorldPoint(pos);
  if (lying) target.point.y += DeadTargetLift;
  // Despite its name, true means the character may go unnoticed at close range: TestPair then
  // still demands that it be inside the view cone.
  target.near = character->IsUnnoticedNear() && !character->IsNoticedNear();
  return target;
}

void CCheckVisible::SetCountdown(int seer, int object, float ticks) {
  u16& state = m_seers[seer].states[object];
  // Fractions are cut off, so 0.9 becomes 0 and the pair is due on the next turn. The clamp keeps
  // the count from spilling into the flag bits.
  const s32 count = std::clamp(s32(ticks), 0, s32(CountdownMask));
  state = u16((state & ~CountdownMask) | u16(count));
}

CCheckVisible::TurnEnd CCheckVisible::TestPair(int seerIndex, int object, const Eye& eye,
                                               FrameBudget* budget) {
  // The cheap checks come first, so that only a pair within range and view spends one of the
  // frame's line tests.
  const Target& target = TargetOf(object, budget);
  if (!target.usable) {
    SetVisible(seerIndex, object, false, false);
    // The pair stays active and is looked at again after 60 ticks, one second, in case the target
    // comes back into play.
    SetCountdown(seerIndex, object, RecheckTicks);
    return TurnEnd::Done;
  }
  const CheckVisibleSeer& seer = m_seers[seerIndex];
  float factor = 1.0f;
  auto* looker = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(seer.seer));
  if ((seer.flags & CheckVisibleSeer::IkCharacter) && looker &&
      looker->IsSightHalvedFor(m_objects[object].object))
    factor = 0.5f;
  const ZVec3 d = target.point - eye.position;
  const float length = d.Length();
  // The cap bounds the waiting time worked out below; d keeps the true length for the line test.
  const float dist = std::min(length, MaxDistance);
  // When eye and target coincide there is no direction to normalise; the zero vector avoids a
  // division by zero.
  const ZVec3 dir = length > 0.0f ? d * (1.0f / length) : ZVec3{};
  const float range = m_distanceMultiplier * seer.range * factor;

  if (dist > range) {
    SetVisible(seerIndex, object, false, false);
    // The further out of range, the longer the wait: 1000 units beyond it give (0.5 + 1) * 60 = 90
    // ticks.
    SetCountdown(seerIndex, object, ((dist - range) * 0.0005f + 1.0f) * RecheckTicks);
    // True only when the halved sight is what puts the target out of range, since range / factor
    // is the full range.
    if (dist < range / factor) AddDebugLine(target.point, eye.position, ColourOutOfRange);
    return TurnEnd::Done;
  }
  // Within 200 units the target is noticed from any side, unless its near flag is set. Otherwise
  // the dot product must reach the cone's cosine; a larger value lies closer to the line of view.
  if ((dist < NearDistance && !target.near) || Vec3Dot(dir, eye.direction) >= seer.cone) {
    // Nothing about the pair has changed yet, so RunSeerTurn can come back to it next frame as if
    // it had not been reached.
    if (budget->lineTests == 0) return TurnEnd::StopFrame;
    --budget->lineTests;
    ZColiLine line;
    line.start = eye.position;
    line.delta = d;
    ZROOM* root = RootGroup();
    // Without a root group there is nothing to block the line, and the target counts as seen.
    const bool blocked = root && root->CollideQueryWithRenderer(&line, 0, SightClasses, uword(-1), 1, 1);
    SetVisible(seerIndex, object, !blocked, false);
    // A blocked target close by is tried again sooner: at 500 units after 0.25 * 60 = 15 ticks,
    // from 1000 units on after 60. A seen target is checked again after 60.
    SetCountdown(seerIndex, object,
                 blocked ? (dist < 1000.0f ? dist * 0.0005f : 1.0f) * RecheckTicks : RecheckTicks);
    AddDebugLine(eye.position, target.point, blocked ? ColourBlocked : ColourClear);
    return TurnEnd::Done;
  }
  SetVisible(seerIndex, object, false, false);
  // Outside the cone no line test was spent, so the pair can be tried again on the seer's next
  // turn with ticks to count and a turning seer reacts quickly.
  SetCountdown(seerIndex, object, 0.0f);
  AddDebugLine(eye.position, target.point, ColourBlocked);
  return TurnEnd::Done;
}

// Saved games ----------------------------------------------------------------------------------------

bool CCheckVisible::SaveState(ZSaveGame* writer) {
  // LoadState reads the fields back in exactly this order and these widths, so a change here needs
  // the same change there.
  ZRoutineBase::SaveState(writer);
  for (const CheckVisibleObject& object : m_objects) writer->Write(object.object)->Write(object.flags);
  for (const CheckVisibleSeer& seer : m_seers) {
    writer->Write(seer.seer)->Write(seer.range)->Write(seer.cone)->Write(seer.lightMultiplier);
    writer->Write(seer.eyeOffset)->Write(seer.flags)->Write(u32(seer.lastTime))->Write(seer.fraction);
    for (u16 state : seer.states) writer->Write(state);
  }
  writer->Write(m_objectCursor)->Write(m_seerCursor)->Write(m_distanceMultiplier);
  return true;
}

bool CCheckVisible::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Read aside first: a damaged save changes nothing.
  std::vector<CheckVisibleObject> objects(MaxObjects);
  std::vector<CheckVisibleSeer> seers(MaxSeers);
  for (CheckVisibleObject& object : objects) reader->ReadRecord(&object.object, &object.flags);
  for (CheckVisibleSeer& seer : seers) {
    u32 lastTime = 0;
    reader->ReadRecord(&seer.seer, &seer.range, &seer.cone, &seer.lightMultiplier, &seer.eyeOffset.x,
                       &seer.eyeOffset.y, &seer.eyeOffset.z, &seer.flags, &lastTime, &seer.fraction);
    seer.lastTime = ZTime(lastTime);
    for (u16& state : seer.states) reader->Read(&state);
  }
  s32 objectCursor = 0, seerCursor = 0;
  float multiplier = 1.0f;
  reader->ReadRecord(&objectCursor, &seerCursor, &multiplier);
  // A seer cursor equal to MaxSeers is accepted because OnFrameUpdate wraps it before use. The
  // object cursor indexes the states directly and must stay below MaxObjects.
  if (reader->HasFailed() || objectCursor < 0 || objectCursor >= MaxObjects || seerCursor < 0 ||
      seerCursor > MaxSeers) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: CheckVisible: the saved sight tables are damaged");
    return false;
  }
  // From here on nothing can fail, so the tables and the cursors that belong to them are replaced
  // together.
  std::copy(objects.begin(), objects.end(), m_objects);
  std::copy(seers.begin(), seers.end(), m_seers);
  m_objectCursor = objectCursor;
  m_seerCursor = seerCursor;
  m_distanceMultiplier = multiplier;
  return true;
}
