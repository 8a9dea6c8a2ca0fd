// The module's per-frame pass: where the listener is, which playing objects are heard and how much
// each matters, and the command frame that tells the synth. Working lists are members emptied each
// pass. The frame is written only after the sound thread gave the last one back, and every record
// only when it and the end record fit: what does not fit waits (removals in the deferred-stop list,
// starts in state 5), so nothing is ever written past the buffer and nothing is lost.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundtime.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Seconds per unit sound travels (34,300 units per second), in the thousandths the delays use.
constexpr float TravelTime = 0.02915452f * 0.001f;
// The player's ears above the player object.
constexpr float EarHeight = 180.0f;
// A distance ratio with nothing to divide by.
constexpr float NoDivisorScale = 10.0f;
// PlaceListener has no branch for this mode, so the listener stays where its geom is; only
// SetDistanceScales treats it differently.
constexpr int CameraListenerMode = 3;
// Combined with class 4 below, this yields 1000 * 100 = 100000 as sorting loudness and 1000000 as
// the record's integer priority.
constexpr float FixedPriorityLoudness = 1000.0f;
constexpr s32 FixedPriorityClass = 4;
// Indexed by priority class, which AddPriority clamps to 0..FixedPriorityClass; the table needs an
// entry for each class in that range. Each class step is worth a factor of ten in loudness.
constexpr float PriorityClassScale[] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f};
// Source labels sit this far above their sources.
constexpr float LabelHeight = 15.0f;

// These types skip the room and distance tests and take the fixed priority instead of one worked
// out from distance.
bool IsUnplaced(s32 type) {
  return type == SOUNDTYPE_2D_PURE || type == SOUNDTYPE_MUSIC || type == SOUNDTYPE_FRONT;
}

// Only for these types does loudness fall with distance. A type that is neither unplaced nor
// positioned gets volumeFactor * 100, however far away it is.
bool IsPositioned(s32 type) {
  return type == SOUNDTYPE_3D || type == SOUNDTYPE_3D_PAN || type == SOUNDTYPE_3D_HIGH;
}

// How many times farther the source is from the listener than from the reference point: 300 units
// against 100 gives 3. A source exactly on the reference point would divide by zero and gets the
// fixed ratio.
float DistanceRatio(const ZVec3& listener, const ZVec3& reference, const ZVec3& source) {
  const float divisor = (reference - source).Length();
  return divisor == 0.0f ? NoDivisorScale : (listener - source).Length() / divisor;
}

// Both sides are widened to signed 64 bits before the sum and the comparison, so adding the delay
// cannot wrap around a 32-bit range.
bool StartTimeCame(const ZSoundObject& record) {
  return s64(SoundClockTicks()) >= s64(record.startTime) + s64(ZTimeSecondsToTicks(record.startDelay));
}

// Objects waiting for their start (or queued) start with the next frame.
void MakeDue(ZSoundObject* record) {
  // Other states must pass unchanged: this runs each pass for objects whose time has come, and
  // moving a PLAYING one to TOSTART would start it again every frame.
  if (record->state == SOUNDSTATE_WAITING || record->state == SOUNDSTATE_QUEUED)
    record->state = SOUNDSTATE_TOSTART;
}

}  // namespace

// The listener ---------------------------------------------------------------------------------------

void ZDllSound::SetListener(u32 geomRef) {
  // A bad reference leaves the former listener in place.
  if (!ZGEOM::GeomOf(geomRef)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZDllSound::SetListener - invalid geomref %x", geomRef);
    return;
  }
  m_listenerGeom = geomRef;
}

ZGEOM* ZDllSound::GetListener() {
  // The reference is looked up at each call, so a listener geom that no longer resolves falls back
  // to the first root geom of the render window. The result can still be null when there is no
  // window.
  if (ZGEOM* listener = ZGEOM::GeomOf(m_listenerGeom)) return listener;
  ZRenderDraw* window = FirstRenderWindow();
  return window ? ZGEOM::GeomOf(window->GetRootGeom(0)) : nullptr;
}

bool ZDllSound::SetExtraListener(int index, ZGEOM* listener, ZGEOM* reference) {
  if (index < 0 || index >= ExtraListenerCount) return false;
  // Only references are kept. ComputeAudibility resolves them each pass and skips the slot when
  // either geom no longer resolves.
  m_extraListeners[index] = {true, ZGEOM::RefOf(reference), ZGEOM::RefOf(listener)};
  return true;
}

bool ZDllSound::ClearExtraListener(int index) {
  if (index < 0 || index >= ExtraListenerCount) return false;
  m_extraListeners[index].active = false;
  return true;
}

bool ZDllSound::PlaceListener() {
  ZGEOM* source = GetListener();
  if (!source) return false;
  const int mode = int(m_listenerMode);
  // The listener geom supplies both matrix and position first; the player modes below then
  // overwrite part or all of that. Without a player, every mode ends with these values.
  source->GetWorldMatPos(&m_listenerMat, &m_listenerPos);
  ZGEOM* player = VanguardGround();
  // Mode 1 hears from the player's position but keeps the orientation of the listener geom, hence
  // the discarded matrix.
  if (mode == 1 && player) {
    ZMat3 unused;
    player->GetWorldMatPos(&unused, &m_listenerPos);
  } else if (mode == 2 && player) {
    // The player's frame turned half about its vertical axis.
    player->GetWorldMatPos(&m_listenerMat, &m_listenerPos);
    // Negating two of the three rows is a half turn around the remaining one, row 1; negating a
    // single row would mirror left and right instead.
    m_listenerMat.r[0] = -m_listenerMat.r[0];
    m_listenerMat.r[2] = -m_listenerMat.r[2];
  }
  return true;
}

// The point is EarHeight along the up row of the player's own matrix, so it follows a tilted
// player. Without a player the listener geom stands in, with the same offset.
bool ZDllSound::FindReferencePoint(ZVec3* point) {
  ZGEOM* player = VanguardGround();
  if (!player) player = GetListener();
  if (!player) return false;
  ZMat3 mat;
  player->GetWorldMatPos(&mat, point);
  *point = *point + mat.r[1] * EarHeight;
  return true;
}

// The pass ---------------------------------------------------------------------------------------

bool ZDllSound::UpdateListenerAndSources() {
  // Leaving here happens before any list is touched, so deferred stops wait for a pass that has a
  // listener. Extra-listener mode places its own listeners in ComputeAudibility.
  if (!m_extraListenerMode && !PlaceListener()) return false;
  m_frameStops.Clear();
  m_candidates.clear();
  m_audible.clear();
  m_pausedIds.clear();
  m_priorities.clear();
  m_priorityIds.clear();
  // This must come first: it refreshes the world positions that the audibility step measures from,
  // and drops objects that ended or lost their parent. All three calls collect their removals in
  // the same stop list.
  UpdatePlayingObjects(&m_playingList, &m_frameStops);
  UpdateGroupFadeOut(&m_frameStops);
  MuteSilentGroups(&m_frameStops);
  // Without a synth the objects still age, fade and end above; only the hearing tests, the frame
  // and the debug output are left out.
  if (!m_synthInstalled) return true;
  ClassifyAudible();
  SetDistanceScales();
  // While the sound thread holds the buffer only the stops need saving. Due starts keep their
  // TOSTART state, since AddSourceCommand changes it only after its record was written.
  if (IsCmdFrameFree())
    SendFrame();
  else
    DeferStops();
  ShowDebug();
  return true;
}

void ZDllSound::ClassifyAudible() {
  if (m_extraListenerMode) {
    ComputeAudibility(&m_playingList, &m_frameStops);
  } else {
    {
      ZProfileScope timed("GetAudiable");
      ComputeSoundDelays(&m_playingList, &m_candidates, &m_audible, &m_frameStops);
    }
    ComputePriorities(m_audible);
  }
  m_priorityIds.clear();
  // m_priorities is sorted by rising loudness, so the ids come out quietest first.
  for (const auto& [loudness, id] : m_priorities) m_priorityIds.push_back(id);
}

// Besides setting the scales, this filters m_priorityIds: paused objects move to m_pausedIds, and
// placed objects of silent groups drop out.
void ZDllSound::SetDistanceScales() {
  ZVec3 reference;
  const bool compensate =
      int(m_listenerMode) == CameraListenerMode && !m_extraListenerMode && FindReferencePoint(&reference);
  // Compacts the list in place. The write index never passes the read position, so no id is
  // overwritten before it was looked at.
  size_t kept = 0;
  for (REF id : m_priorityIds) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record) continue;
    if (record->flags & SOUNDFLAG_PAUSED) {
      m_pausedIds.push_back(id);
      continue;
    }
    if (!IsUnplaced(record->type)) {
      if (!IsGroupAudible(record->group)) continue;
      // With the listener 600 units from the source and the player's ears 200 units from it, the
      // scale becomes 3. Outside the camera mode an existing scale is kept, and 0, meaning not yet
      // set, becomes 1.
      if (compensate)
        record->distanceScale = DistanceRatio(m_listenerPos, reference, record->worldPosition);
      else if (record->distanceScale == 0.0f)
        record->distanceScale = 1.0f;
    }
    m_priorityIds[kept++] = id;
  }
  m_priorityIds.resize(kept);
}

void ZDllSound::SendFrame() {
  BeginCmdFrame();
  // The result is not checked because a paused object is gathered again in the next pass, so a
  // pause record that did not fit gets another chance.
  for (REF id : m_pausedIds) AddCmd(SynthCmdWord{{SYNTHCMD_PAUSESOUND, sizeof(SynthCmdWord)}, u32(id)});
  // Ids still in m_candidates at this point are written as removals, which is why
  // ComputeSoundDelays empties that list when every candidate is audible.
  BuildCmdFrame(m_candidates, &m_frameStops);
  SendCmdFrameBuffer();
}

void ZDllSound::DeferStops() {
  REFTABITER it;
  m_frameStops.StartLoop(&it);
  // The loop ends on it.block, not on the id. AddOnce keeps a single entry when the buffer stays
  // busy for several passes; StopDeferredObjects hands the ids to the next pass's stop list.
  for (uword id = m_frameStops.GetNextNoCheck(&it); it.block; id = m_frameStops.GetNextNoCheck(&it))
    m_deferredStopList.AddOnce(id);
}

// Audibility -------------------------------------------------------------------------------------

void ZDllSound::ComputeSoundDelays(REFTAB* playing, std::vector<REF>* candidates, std::vector<REF>* audible,
                                   REFTAB* stopList) {
  // Sorts each playing object into one of three ways: audible, candidate for the sound graph to
  // decide on, or stopped and waiting. Without a graph all candidates count as audible.
  ZROOM* listenerRoom = GetGeomRoom(GetListener());
  const u32 listenerRoomRef = ZGEOM::RefOf(listenerRoom);
  // m_passIds is shared with UpdatePlayingObjects, which has finished with it by now.
  CollectIds(playing, &m_passIds);
  for (REF id : m_passIds) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record || record->state == SOUNDSTATE_ENDED) continue;
    const float distanceSq = (record->worldPosition - m_listenerPos).LengthSq();
    // The flag is cleared so that travel time is added once; otherwise the delay would grow with
    // each pass and the start would keep receding. A source 34,300 units away starts about one
    // second later.
    if (record->flags & SOUNDFLAG_TRAVELTIME) {
      record->startDelay += std::sqrt(distanceSq) * TravelTime;
      record->flags &= ~SOUNDFLAG_TRAVELTIME;
    }
    if (!StartTimeCame(*record)) {
      record->state = SOUNDSTATE_WAITING;
      continue;
    }
    MakeDue(record);
    if (IsUnplaced(record->type)) {
      audible->push_back(id);
    } else if (!RoomTest(*record, listenerRoomRef)) {
      // WAITING lets MakeDue turn the object back to TOSTART in the next pass, so it starts again
      // as soon as the listener is in a permitted room. The same holds for the range test below.
      record->state = SOUNDSTATE_WAITING;
      stopList->Add(id);
    } else if (record->type != SOUNDTYPE_3D) {
      // Types other than plain 3D are not cut off by maxDistance.
      candidates->push_back(id);
    } else if (record->maxDistance * record->maxDistance > distanceSq) {
      (record->flags & SOUNDFLAG_ROOMS ? audible : candidates)->push_back(id);
    } else {
      record->state = SOUNDSTATE_WAITING;
      stopList->Add(id);
    }
  }
  if (m_graph) {
    m_graph->Update(this, listenerRoom, m_listenerPos, candidates, audible);
    return;
  }
  // Clearing the candidates after the copy matters: BuildCmdFrame would otherwise remove the very
  // sounds that were just declared audible.
  audible->insert(audible->end(), candidates->begin(), candidates->end());
  candidates->clear();
}

void ZDllSound::ComputePriorities(const std::vector<REF>& audible) {
  for (REF id : audible) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record || !m_bank.GetWave(ResolveSound(record->sound))) continue;
    float loudness;
    if (IsUnplaced(record->type)) {
      record->priorityClass = FixedPriorityClass;
      loudness = FixedPriorityLoudness;
    } else if (IsPositioned(record->type)) {
      float distance = (m_listenerPos - record->worldPosition).Length();
      // Avoids a division by zero when the listener sits exactly on the source.
      if (distance == 0.0f) distance = 1.0f;
      // At minDistance the loudness equals the plain volume product, and it halves with each
      // doubling. Volume 100, factor 1, minDistance 200 and distance 800 give 100 / 4 = 25.
      loudness = record->volume * record->volumeFactor / (distance / record->minDistance);
    } else {
      loudness = record->volumeFactor * 100.0f;
    }
    AddPriority(id, record, loudness);
  }
}

void ZDllSound::AddPriority(REF id, ZSoundObject* record, float loudness) {
  const int priorityClass = std::clamp(record->priorityClass, 0, FixedPriorityClass);
  loudness *= PriorityClassScale[priorityClass];
  // One decimal survives in the integer: loudness 25 in class 2 is stored as 250, and in class 3
  // as 2500. The sorted list takes the scaled float itself.
  record->priority = s32(loudness * 10.0f);
  InsertPriority(id, loudness);
}

void ZDllSound::InsertPriority(REF id, float loudness) {
  // Before the first equal value, as the sorted tables of the engine insert.
  auto at =
      std::lower_bound(m_priorities.begin(), m_priorities.end(), loudness,
                       [](const std::pair<float, REF>& entry, float value) { return entry.first < value; });
  m_priorities.insert(at, {loudness, id});
}

void ZDllSound::ComputeAudibility(REFTAB* playing, REFTAB* stopList) {
  PlacedListener listeners[ExtraListenerCount];
  int count = 0;
  for (const ExtraListener& slot : m_extraListeners) {
    ZGEOM* listener = slot.active ? ZGEOM::GeomOf(slot.listenerRef) : nullptr;
    ZGEOM* reference = slot.active ? ZGEOM::GeomOf(slot.referenceRef) : nullptr;
    // Usable slots are packed to the front, so count may be smaller than the slot number. With
    // count 0 no positioned object finds a listener.
    if (!listener || !reference) continue;
    PlacedListener& placed = listeners[count++];
    listener->GetWorldMatPos(&placed.mat, &placed.position);
    ZMat3 unused;
    reference->GetWorldMatPos(&unused, &placed.reference);
  }
  CollectIds(playing, &m_passIds);
  for (REF id : m_passIds) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record || record->state == SOUNDSTATE_ENDED || !m_bank.GetWave(ResolveSound(record->sound)))
      continue;
    ClassifyForExtraListeners(id, record, listeners, count, stopList);
  }
  // Reached objects now have positions relative to their nearest listener, so the shared listener
  // becomes the origin without rotation.
  m_listenerMat.SetIdentity();
  m_listenerPos = ZVec3{};
  if (m_graph) m_graph->SetDefaultReverbChain();
}

void ZDllSound::ClassifyForExtraListeners(REF id, ZSoundObject* record, const PlacedListener* listeners,
                                          int count, REFTAB* stopList) {
  const bool looping = (record->flags & SOUNDFLAG_LOOPING) != 0;
  // Positioned objects do not use this value: their travel time may still lengthen the delay, so
  // they test the start time again after adding it.
  const bool due = StartTimeCame(*record) && !(record->flags & SOUNDFLAG_PAUSED);
  float loudness;
  if (IsUnplaced(record->type)) {
    record->priorityClass = FixedPriorityClass;
    loudness = FixedPriorityLoudness;
    if (due) MakeDue(record);
  } else if (!IsPositioned(record->type)) {
    loudness = record->volumeFactor * 100.0f;
    if (due) MakeDue(record);
  } else if (m_paused) {
    // During a pause a positioned loop is taken off the synth and waits to start afresh, while a
    // one-shot keeps its place in the list.
    if (looping) {
      record->state = SOUNDSTATE_WAITING;
      stopList->Add(id);
      return;
    }
    // Undoes the factor ten of AddPriority, so 250 goes back in as 25. The stored value already
    // contains the class scale; calling AddPriority would apply it twice.
    InsertPriority(id, float(record->priority) * 0.1f);  // its stored priority
    return;
  } else {
    const ZVec3 world = record->worldPosition;
    const PlacedListener* nearest = nullptr;
    float nearestSq = 0.0f;
    for (int i = 0; i < count; ++i) {
      // Reach and nearness are measured from the reference geom, not from the listener geom. On
      // equal distances the earlier slot wins.
      const float distanceSq = (listeners[i].reference - world).LengthSq();
      if (distanceSq < record->maxDistance * record->maxDistance && (!nearest || distanceSq < nearestSq))
        nearest = &listeners[i], nearestSq = distanceSq;
    }
    // A loop out of reach can start again later, so it is stopped. A one-shot carries on at
    // loudness 0.
    if (!nearest && looping) {
      record->state = SOUNDSTATE_WAITING;
      stopList->Add(id);
      return;
    }
    loudness = 0.0f;  // reached by no listener: the lowest priority
    if (nearest) {
      const float distance = nearestSq == 0.0f ? 1.0f : std::sqrt(nearestSq);
      loudness = record->volume * record->volumeFactor / (distance / record->minDistance);
      const ZVec3 local = world - nearest->position;
      // Changes the point into the listener's frame, with row 2 giving x and row 0 giving z. The
      // copy in world stays untouched because the distance ratio below still needs the world-space
      // point.
      record->worldPosition = {Vec3Dot(nearest->mat.r[2], local), Vec3Dot(nearest->mat.r[1], local),
                               Vec3Dot(nearest->mat.r[0], local)};
      record->distanceScale = DistanceRatio(nearest->position, nearest->reference, world);
      if (record->flags & SOUNDFLAG_TRAVELTIME) {
        record->startDelay += std::sqrt(nearestSq) * TravelTime;
        record->flags &= ~SOUNDFLAG_TRAVELTIME;
      }
      if (StartTimeCame(*record) && !(record->flags & SOUNDFLAG_PAUSED)) MakeDue(record);
      // With no chains on the record, AddSourceCommand writes chain -1.
      record->chainCount = 0;
    }
  }
  AddPriority(id, record, loudness);
}

// Helpers ----------------------------------------------------------------------------------------

float ZDllSound::DistanceToDelay(float distance) {
  // Yields hundredths of a second, a hundred times the TravelTime scale: 10,000 units give about
  // 29.15. Below 1000 units the delay is dropped, so the result jumps from 0 to about 2.9 at that
  // distance.
  return distance < 1000.0f ? 0.0f : distance * 0.002915452f;
}

ZGEOM* ZDllSound::FindParentRoom(ZGEOM* geom) {
  // The search begins at the parent, so a room passed in is not its own answer. With no room above
  // it, or a null geom, the database's root group is returned, or null without a database.
  for (ZGEOM* parent = geom ? geom->GetParent() : nullptr; parent; parent = parent->GetParent()) {
    if (parent->IsKindOf(GEOMTYPE_ZROOM)) return parent;
  }
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

ZROOM* ZDllSound::GetGeomRoom(ZGEOM* geom) {
  // Takes the room recorded on the geom's node instead of walking up the parents as FindParentRoom
  // does.
  ZROOM* room = geom && geom->GetNode() ? geom->GetNode()->GetRoom() : nullptr;
  if (room) return room;
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Debug ------------------------------------------------------------------------------------------

void ZDllSound::ShowDebug() {
  ZEngineDataBase* database = EngineDataBase();
  if (database && database->GetSoundSourceLabels()) DisplaySourceLabels();
  if (m_displayStatus != 0.0f) {
    DisplayStatus();
    m_statusShown = true;
    return;
  }
  // The text area is blanked once, in the first pass after the status was switched off, and then
  // left alone.
  if (!m_statusShown) return;
  m_statusShown = false;
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  char blank[128];
  snprintf(blank, sizeof blank, "%*s", 110, "");
  for (int row = 0; row < 90; ++row) window->PrintAt(10, row, blank);
}

void ZDllSound::DisplayStatus() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  // Indexed by sound type, so the order must match the SOUNDTYPE values up to SOUNDTYPE_3D_HIGH;
  // the lookup is clamped to that range.
  static const char* const TypeNames[] = {"?",       "3D",         "2D_CULLED", "2D",
                                          "2D_PURE", "MUSIC",      "AMBIENT",   "CENTER",
                                          "FRONT",   "SUB_WOFFER", "3D_PAN",    "3D_HIGH"};
  static const char* const GroupNames[] = {"FX", "MUSIC", "SPEECH", "EXTRA"};
  auto nameOf = [](ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; };
  char line[256];
  for (int group = 0; group < SoundGroupCount; ++group) {
    snprintf(line, sizeof line, "%5.2f", double(GetGroupGain(group)));
    window->PrintAt(0, 3 + group, line);
  }
  ZGEOM* listener = GetListener();
  snprintf(line, sizeof line, "Num Sources %4d, current room %s listener = %s", int(m_priorityIds.size()),
           nameOf(GetGeomRoom(listener)), nameOf(listener));
  window->PrintAt(0, 7, line);
  window->PrintAt(
      0, 8,
      "                      Name      Loop      Type Group Volume MinDist  Pitch   Pan Time left    X   "
      "   Y      Z State Location");
  int row = 9;
  for (REF id : m_priorityIds) {
    const ZSoundObject* record = m_objects.GetObject(id);
    if (!record) continue;
    const char* name = m_bank.GetNameByOffset(record->sound);
    const float gain = record->volume * record->volumeFactor * 0.01f;
    // A gain of 0.5, from volume 50 and factor 1, shows as -6. Zero or less has no logarithm and
    // shows as -100.
    const int decibels = gain > 0.0f ? int(20.0f * std::log10(gain)) : -100;
    ZGEOM* parent = ZGEOM::GeomOf(record->parent);
    snprintf(line, sizeof line, "%30s %s %6s %6s%7d %6.2f%7d%7d  %6.2f  %6.0f %6.0f %6.0f  %2d    %s",
             name ? name : "<NONAME>", record->flags & SOUNDFLAG_LOOPING ? "Looping" : "OneShot",
             TypeNames[std::clamp<s32>(record->type, 0, SOUNDTYPE_3D_HIGH)],
             GroupNames[std::clamp<s32>(record->group, 0, SoundGroupCount - 1)], decibels,
             double(record->minDistance * 0.01f), record->pitch,
             record->type == SOUNDTYPE_3D ? 0 : record->pan, double(record->timeLeft),
             double(record->worldPosition.x), double(record->worldPosition.y),
             double(record->worldPosition.z), record->state, parent ? nameOf(parent) : "no parent");
    window->PrintAt(0, row++, line);
  }
}

bool ZDllSound::IsPlaying(const char* name) {
  bool playing = false;
  ForEachPlayingRecord([&](REF, ZSoundObject* record) {
    const char* own = m_bank.GetNameByOffset(record->sound);
    playing = playing || (name && own && StrCmpNoCase(own, name) == 0);
  });
  return playing;
}

void ZDllSound::DisplaySourceLabels() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!SysInterface || SysInterface->GetDebugOptions() < 1.0f || !window) return;
  // Projection needs a camera, so a root geom of another kind means no labels.
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(window->GetRootGeom(0)));
  if (!camera) return;
  const int columns = window->GetTextColumns(), rows = window->GetTextRows();
  ForEachPlayingRecord([&](REF, ZSoundObject* record) {
    const char* name = m_bank.GetNameByOffset(record->sound);
    if ((record->flags & SOUNDFLAG_PAUSED) || !name) return;
    const ZVec3 view = camera->WorldToLocalPoint(record->worldPosition + ZVec3{0.0f, LabelHeight, 0.0f});
    if (view.z <= 0.0f) return;  // behind the camera
    ZVec3 screen;
    camera->ProjectToScreen(&screen, view);
    // Screen fractions run from -0.5 to 0.5 around the centre.
    const int row = int(std::floor((screen.y + 0.5f) * float(rows)));
    // Half the name's length is taken off to centre it: ten letters at the middle of 80 columns
    // start at column 35.
    const int column = int(std::floor((screen.x + 0.5f) * float(columns))) - int(strlen(name)) / 2;
    // A name whose first letter would fall left of the screen is dropped whole, not clipped.
    if (row < 0 || row >= rows || column < 0 || column >= columns) return;
    window->PrintAt(column, row, name);
  });
}
