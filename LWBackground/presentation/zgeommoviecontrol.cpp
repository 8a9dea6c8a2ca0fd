/*
 * Plays a list of cut sequences one after another and then hands over to the next scene. Start is
 * triggered by a delay or by the sound-ready message; from then on each cut-end message moves
 * m_current forward and PlayCurrentCut shows the matching companion and starts the cut. Skipping
 * uses the same path, as StopFilm moves the index to the end and sends a cut end. Scenes that
 * match the intro pattern have their own skip rules and a pause for a change of sound stream,
 * while the others deliver timed subtitles.
 */
#include "LWBackground/zgeommoviecontrol.h"

#include <algorithm>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsaydialogrecord.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZGEOM_MovieControl, "MovieControl", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// SkipRequested finds its actions by these names, so a renamed row must be renamed there too. The
// row of nulls ends the table.
const ZInputActionDesc MovieActions[] = {
    {"DropMovieCutSequence", ACTIVATION_RELEASE, "K_ESCAPE", "0", nullptr, nullptr, 0},
    {"DropMovieCutSequence2", ACTIVATION_RELEASE, "K_ESCAPE", "0", nullptr, nullptr, 0},
    {"DirectToMenu01", ACTIVATION_HOLD, "K_LSHIFT", "0", nullptr, nullptr, 0},
    {"DirectToMenu02", ACTIVATION_HOLD, "K_RSHIFT", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class MovieActionProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return MovieActions; }
  // A map that starts disabled would leave the skip keys dead for the whole film.
  bool StartsEnabled() override { return true; }
};

// The address of this object is the key under which the action map is added, found and released,
// so it has to outlive each registration.
MovieActionProvider g_movieActions;

// Black for the colour and the depth buffer.
constexpr u32 ClearColourAndDepth = 3;

bool IsInteger(DBREAD* reader) {
  const int type = reader->PeekType();
  return type == DBLK_LONG || type == DBLK_GEOMREF;
}

s32 SceneLong(const char* name) {
  s32 value = 0;
  if (ZEngineDataBase* database = EngineDataBase()) database->GetSceneCom()->GetLongValue(name, &value);
  return value;
}

// Resolved at each use, so a list that has gone gives null instead of a stale table.
REFTAB* MemberTableOf(u32 ref) {
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(ref));
  return list ? list->GetMemberTable() : nullptr;
}

}  // namespace

ZGEOM_MovieControl::ZGEOM_MovieControl()
    : m_msgSoundReady(EngineMessageId("msg_SoundReady")),
      m_msgCutEnd(EngineMessageId("CutSequence_End")),
      m_msgCutStart(EngineMessageId("CutSequence_Start")),
      m_msgActivate(EngineMessageId("Activate")),
      m_msgAddSubtitle(EngineMessageId("AddSubtitle")),
      m_msgSayDialog(EngineMessageId("Msg_SayDialog")),
      m_msgStop(EngineMessageId("StopMovieCut")) {}

// Covers the case where OnDeinit did not run; after it did, the cleared flag makes this second
// release do nothing.
ZGEOM_MovieControl::~ZGEOM_MovieControl() { ReleaseActionMap(); }

void ZGEOM_MovieControl::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_cutListRef = u32(reader->GetInt());
  m_companionListRef = u32(reader->GetInt());
  m_unusedValue = reader->GetInt();
  // Only a string is consumed here; an item of another type is left for the next read.
  ZMovieClock::ReadSceneName(reader->PeekType() == DBLK_STRING ? reader->GetString() : "", m_nextScene);
  m_unusedFlag = reader->GetBool();
  // The last two refs are optional. The type is checked before each read, and a ref that is absent
  // keeps its value.
  if (IsInteger(reader)) m_keptRef = u32(reader->GetInt());
  if (IsInteger(reader)) m_dialogRef = u32(reader->GetInt());
}

// Set-up --------------------------------------------------------------------------------------------

void ZGEOM_MovieControl::OnInit() {
  ZEngineDataBase* database = EngineDataBase();
  // A comparison result of 0 means that the scene name matches the pattern.
  m_intro = database && WildcardCompare(database->GetSceneName(), IntroPattern) == 0;
  m_current = 0;
  // Publishes the owner's ref among the scene values, where other code can look it up by name.
  if (database) database->GetSceneCom()->SetLongTyped(SceneValueName, s32(OwnerRef()), COMTYPE_GEOMREF);
}

void ZGEOM_MovieControl::OnStart() {
  TakeActionMap();
  m_clock.Hold();
  ZMovieClock::ApplyEffectsVolume();
  // The film starts once this time has passed, or earlier if the sound-ready message comes first.
  m_wakeTime = ZTimeAdd(EngineNow(), StartDelay);
  BlackenScreen();
}

void ZGEOM_MovieControl::OnDeinit() { ReleaseActionMap(); }

void ZGEOM_MovieControl::TakeActionMap() {
  ZInputActions* actions = EngineInputActions();
  // The flag keeps the map from being added twice, as OnStart and PostLoad can both ask for it.
  if (!actions || m_holdsActionMap) return;
  actions->AddActionMap(&g_movieActions, ActionMapName);
  m_holdsActionMap = true;
}

void ZGEOM_MovieControl::ReleaseActionMap() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_holdsActionMap) actions->ReleaseActionMapByReceiver(&g_movieActions);
  m_holdsActionMap = false;
}

void ZGEOM_MovieControl::BlackenScreen() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  // The viewport is widened to the whole window first, so that the clear isn't limited to a
  // smaller area.
  window->SetViewport(0.0f, 0.0f, float(window->GetWidth()), float(window->GetHeight()));
  // Both buffers of the swap chain.
  for (int i = 0; i < 2; ++i) {
    window->Clear(ClearColourAndDepth, 0);
    window->Present();
  }
}

// Helpers -------------------------------------------------------------------------------------------

REFTAB* ZGEOM_MovieControl::CutTable() const { return MemberTableOf(m_cutListRef); }
REFTAB* ZGEOM_MovieControl::CompanionTable() const { return MemberTableOf(m_companionListRef); }

int ZGEOM_MovieControl::CutCount() const {
  REFTAB* cuts = CutTable();
  return cuts ? cuts->GetCount() : 0;
}

u32 ZGEOM_MovieControl::OwnerRef() const { return ZGEOM::RefOf(GetAttachedGeom()); }

// Reports no skip unless this object holds the action map.
bool ZGEOM_MovieControl::SkipRequested() {
  ZInputActions* actions = EngineInputActions();
  ZActionMap* map = actions && m_holdsActionMap ? actions->FindActionMapByReceiver(&g_movieActions) : nullptr;
  if (!map) return false;
  bool skip = false;
  // Both are asked every frame, as each keeps its own release state.
  for (const char* name : {"DropMovieCutSequence", "DropMovieCutSequence2"}) {
    ZInputActionBase* action = map->FindAction(name);
    if (action && actions->IsActive(action)) skip = true;
  }
  return skip;
}

// The film ------------------------------------------------------------------------------------------

void ZGEOM_MovieControl::Start() {
  // Set before the cut plays, so a sound-ready message arriving during the call can't start the
  // film again. The start time is the zero point for the subtitle frames.
  m_started = true;
  m_startTime = EngineNow();
  PlayCurrentCut();
}

void ZGEOM_MovieControl::SwitchIntroStreams() {
  // Set before the messages go out, because a sound-ready answer counts only while this flag is
  // up.
  m_streamWait = true;
  ZGEOM* owner = GetAttachedGeom();
  if (owner) {
    owner->SendMessageToRef(u32(SceneLong("IntroStream01")), EngineMessageId("MSG_SOUNDSEGMENTSTOP"), 0);
    owner->SendMessageToRef(u32(SceneLong("IntroStream02")), EngineMessageId("MSG_SOUNDSEGMENTSTART"), 0);
  }
  // A time limit for the wait: if no sound-ready message comes, OnFrameUpdate goes on after this
  // delay.
  m_wakeTime = ZTimeAdd(EngineNow(), StartDelay);
}

void ZGEOM_MovieControl::PlayCurrentCut() {
  // This cut takes two calls. The first finds no wait and switches the streams; the second finds
  // m_streamWait set and plays the cut.
  if (m_intro && m_current == StreamCut && !m_streamWait) {
    SwitchIntroStreams();
    return;
  }
  REFTAB* cuts = CutTable();
  REFTAB* companions = CompanionTable();
  ZGEOM* owner = GetAttachedGeom();
  // Both lists are needed: without companions the cut isn't started either.
  if (!cuts || !companions || !owner || m_current >= cuts->GetCount()) return;
  // The picture is prepared before the cut gets its start message, which carries the owner's ref.
  ShowCompanions(companions, m_current);
  owner->SendMessageToRef(u32(cuts->GetAt(m_current)), m_msgCutStart, OwnerRef());
  // The companion may have gone while the cut started.
  companions = CompanionTable();
  if (ZGEOM* companion = companions && m_current < companions->GetCount()
                             ? ZGEOM::GeomOf(u32(companions->GetAt(m_current)))
                             : nullptr)
    companion->ReceiveMessage(m_msgActivate, 0, nullptr);
}

// With three companions and current at 1, numbers 0 and 2 are hidden and 1 is shown. An index past
// the table hides them all.
void ZGEOM_MovieControl::ShowCompanions(REFTAB* companions, int current) {
  for (int i = 0; i < companions->GetCount(); ++i) {
    if (ZGEOM* companion = ZGEOM::GeomOf(u32(companions->GetAt(i)))) companion->SetHidden(i != current);
  }
}

void ZGEOM_MovieControl::StopFilm() {
  // With four cuts the index becomes 4, and the cut end sent below raises it to 5. Neither is
  // below the count, so OnCutEnded ends the film instead of playing another cut.
  m_current = CutCount();
  if (ZGEOM* owner = GetAttachedGeom()) owner->ReceiveMessage(m_msgCutEnd, 0, nullptr);
}

void ZGEOM_MovieControl::OnCutEnded() {
  ++m_current;
  if (m_current < CutCount()) {
    PlayCurrentCut();
    return;
  }
  EndFilm();
}

void ZGEOM_MovieControl::EndFilm() { m_clock.EndFilm(m_nextScene); }

void ZGEOM_MovieControl::OnFrameUpdate() {
  if (!m_started) {
    if (ZTimeSub(EngineNow(), m_wakeTime) > 0) Start();
    return;
  }
  // Asked ahead of the intro's early returns, so the actions are polled during its first cut as
  // well, where a skip has no effect.
  const bool skip = SkipRequested();
  if (m_intro) {
    if (m_current == 0) return;
    if (m_current == 1) {
      REFTAB* cuts = CutTable();
      ZGEOM* owner = GetAttachedGeom();
      // In the second intro cut a skip ends just that cut: the message goes to the cut itself and
      // the film carries on.
      if (skip && cuts && owner && cuts->GetCount() > 1)
        owner->SendMessageToRef(u32(cuts->GetAt(1)), m_msgCutEnd, OwnerRef());
      return;
    }
    if (m_current == StreamCut && m_streamWait) {
      if (ZTimeSub(EngineNow(), m_wakeTime) > 0) {
        // The flag is cleared after the call; cleared before, it would make PlayCurrentCut switch
        // the streams again instead of playing.
        PlayCurrentCut();
        m_streamWait = false;
      }
      return;
    }
    if (skip) StopFilm();
    return;
  }
  if (skip) {
    StopFilm();
    return;
  }
  DeliverSubtitle();
}

void ZGEOM_MovieControl::DeliverSubtitle() {
  // The subtitles are sorted by frame, so only the next one has to be looked at, and at most one
  // is sent per engine frame.
  if (!m_started || m_nextSubtitle >= m_subtitleCount) return;
  const ZTime elapsed = ZTimeSub(EngineNow(), m_startTime);
  const s32 frame = s32(double(elapsed) * FramesPerTick);
  const Subtitle& next = m_subtitles[m_nextSubtitle];
  // A subtitle for frame 100 goes out once the count reaches 101.
  if (frame <= next.frame) return;
  // Counted as delivered before the receiver is checked, so a subtitle without a receiver is
  // dropped and doesn't hold up those behind it.
  ++m_nextSubtitle;
  ZGEOM* receiver = ZGEOM::GeomOf(m_dialogRef);
  ZGEOM* owner = GetAttachedGeom();
  if (!receiver || !owner) return;
  // The record is a local and lives only until this method returns, which covers the send below.
  const ZSayDialogRecord record = {s32(next.a), next.b};
  ZMsgRecord<const ZSayDialogRecord> sent(&record);
  owner->SendMessage(receiver, m_msgSayDialog, sent.Data());
}

void ZGEOM_MovieControl::AddSubtitle(const ZAddSubtitleRecord& record) {
  if (m_subtitleCount >= MaxSubtitles) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: MovieControl holds %d subtitles: the one at frame %d is dropped", MaxSubtitles,
        record.frame);
    return;
  }
  // Finds the first entry whose frame is not smaller, then shifts the rest up by one from the
  // back. Adding 20 to 10, 20, 30 puts it at index 1, ahead of the equal entry.
  int at = 0;
  while (at < m_subtitleCount && m_subtitles[at].frame < record.frame) ++at;
  for (int i = m_subtitleCount; i > at; --i) m_subtitles[i] = m_subtitles[i - 1];
  m_subtitles[at] = {record.frame, record.a, record.b};
  ++m_subtitleCount;
}

int ZGEOM_MovieControl::OnMessage(u16 message, uword data) {
  if (message == m_msgCutEnd) {
    OnCutEnded();
  } else if (message == m_msgAddSubtitle) {
    if (const ZAddSubtitleRecord* record = ZMsgRecord<const ZAddSubtitleRecord>::From(data))
      AddSubtitle(*record);
  } else if (message == m_msgSoundReady) {
    if (m_intro && m_streamWait) {
      // As in OnFrameUpdate, the wait flag has to be still set during this call.
      PlayCurrentCut();
      m_streamWait = false;
    }
    if (!m_started) Start();
  } else if (message == m_msgStop) {
    StopFilm();
  }
  return 0;
}

// Saved state ----------------------------------------------------------------------------------------

bool ZGEOM_MovieControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_current))->Write(u8(m_intro ? 1 : 0))->Write(u8(m_started ? 1 : 0));
  writer->Write(m_startTime)->Write(m_wakeTime)->Write(u8(m_streamWait ? 1 : 0));
  writer->Write(s32(m_subtitleCount))->Write(s32(m_nextSubtitle));
  // All slots are written, used or not, so the block has a fixed length and LoadState can read it
  // without knowing the count.
  for (const Subtitle& subtitle : m_subtitles)
    writer->Write(subtitle.frame)->Write(subtitle.a)->Write(subtitle.b);
  writer->Write(u8(m_holdsActionMap ? 1 : 0));
  m_clock.Save(writer);
  return true;
}

bool ZGEOM_MovieControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 current = 0, count = 0, next = 0;
  u8 intro = 0, started = 0, streamWait = 0, heldMap = 0;
  reader->Read(&current);
  reader->Read(&intro);
  reader->Read(&started);
  reader->Read(&m_startTime);
  reader->Read(&m_wakeTime);
  reader->Read(&streamWait);
  reader->Read(&count);
  reader->Read(&next);
  for (Subtitle& subtitle : m_subtitles) {
    reader->Read(&subtitle.frame);
    reader->Read(&subtitle.a);
    reader->Read(&subtitle.b);
  }
  reader->Read(&heldMap);
  m_clock.Load(reader);
  // A negative index must not reach the tables. The upper end needs no limit here, since the code
  // that plays cuts compares the index with the count.
  m_current = std::max(current, 0);
  m_intro = intro != 0;
  m_started = started != 0;
  m_streamWait = streamWait != 0;
  // The count is limited first because it bounds the next index: a count of 3 with a next of 7
  // gives 3, meaning nothing is left to deliver.
  m_subtitleCount = std::clamp(count, 0, MaxSubtitles);
  m_nextSubtitle = std::clamp(next, 0, m_subtitleCount);
  // Only remembered here: the map itself isn't registered yet, so m_holdsActionMap must not be
  // set. PostLoad takes the map.
  m_heldActionMapAtSave = heldMap != 0;
  return !reader->HasFailed();
}

void ZGEOM_MovieControl::PostLoad(int pass) {
  ZRoutineBase::PostLoad(pass);
  // Limits the work below to the first pass, so the clock is resumed once.
  if (pass != 0) return;
  if (m_heldActionMapAtSave) TakeActionMap();
  m_heldActionMapAtSave = false;
  m_clock.ResumeAfterLoad();
}
