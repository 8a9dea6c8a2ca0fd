/*
 * Drives a group of scene objects through on, flicker and off phases with the engine clock as
 * timer. OnInit clears the blink state and sets the starting phase, so it has to run after the
 * properties are read and before the first frame. OnMessage can start or end the cycle, and
 * OnFrameUpdate advances it while frame updates run. All of them change the objects through
 * Switch, which looks up every ref afresh. The phase is held in m_on, m_flickering and a few times
 * in engine seconds.
 */
#include "LWBackground/lighttoggle.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zlight.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zscalar.h"

// The level data names the class by its owner and short name.
using ZGEOM_LightToggle = LightToggle;
ZROUT_CLASSINFO(ZGEOM_LightToggle, "LightToggle", "ZGEOM", 0, 0x831);

namespace {

// Times are compared in whole ticks, as the cycle was tuned.
s64 Ticks(float seconds) { return ZTimeTruncatedTicks(seconds); }

}  // namespace

// The order of the reads is the layout of the level data, so a property can't be moved or added
// here alone.
void LightToggle::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  REFTAB table(16, 0);
  reader->GetRefTab(&table);
  m_objects.clear();
  for (int i = 0; i < table.GetCount(); i++) m_objects.push_back(u32(table.GetAt(i)));
  m_mode = reader->GetInt();
  m_onMessage = reader->GetWord();
  m_stopMessage = reader->GetWord();
  m_blinkOnMessage = reader->GetBool();
  m_startDelay = float(reader->GetFloat());
  m_onTime = float(reader->GetFloat());
  m_offTime = float(reader->GetFloat());
  m_flickerTime = float(reader->GetFloat());
  m_notify = u32(reader->GetInt());
  m_sound = u32(reader->GetInt());
  m_soundPeriod = reader->GetWord();
}

// Copies the properties only; the blink state is left for OnInit to set. A source of another class
// changes nothing beyond the base part.
void LightToggle::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<LightToggle*>(other);
  if (!source) return;
  m_objects = source->m_objects;
  m_mode = source->m_mode;
  m_onMessage = source->m_onMessage;
  m_stopMessage = source->m_stopMessage;
  m_blinkOnMessage = source->m_blinkOnMessage;
  m_startDelay = source->m_startDelay;
  m_onTime = source->m_onTime;
  m_offTime = source->m_offTime;
  m_flickerTime = source->m_flickerTime;
  m_notify = source->m_notify;
  m_sound = source->m_sound;
  m_soundPeriod = source->m_soundPeriod;
}

void LightToggle::OnInit() {
  m_flickering = 0;
  m_on = 1;
  m_blinkStart = m_nextSwitch = m_flickerEnd = m_flickerAccumulator = 0.0f;
  // A steady state needs no frames; StartBlinking asks for them again through UpdateTimer.
  LevelObjects::StopFrameUpdates(this);
  if (m_mode == ModeOn) {
    Switch(true, true);
  } else if (m_mode == ModeOff) {
    Switch(false, true);
    m_on = 0;
  } else if (m_mode == ModeBlinking) {
    StartBlinking();
  }
}

// After OnInit m_nextSwitch is 0, so the first frame past the start delay already toggles: on
// becomes off and the flicker begins.
void LightToggle::StartBlinking() {
  m_on = 1;
  m_blinkStart = EngineSeconds();
  UpdateTimer(EVENT_FRAME);
}

int LightToggle::OnMessage(u16 message, uword data) {
  (void)data;
  // A message property left at 0 means no message, so an incoming 0 must not match it.
  if (message == 0) return 0;
  if (message == m_onMessage) {
    Switch(true, true);
    if (m_blinkOnMessage) StartBlinking();
  } else if (message == m_stopMessage) {
    Switch(true, true);
    LevelObjects::StopFrameUpdates(this);
  }
  return 0;
}

void LightToggle::OnFrameUpdate() {
  const float now = EngineSeconds();
  const s64 nowTicks = Ticks(now);
  if (nowTicks < Ticks(m_blinkStart + m_startDelay)) return;
  // With 2 s on, 1 s flicker and 3 s off, objects switched on at 10 s start to flicker at 12,
  // settle off at 13 and come on at 16, each at the first frame that passes the test.
  if (!m_flickering) {
    if (nowTicks <= Ticks(m_nextSwitch)) return;
    m_on = m_on ? 0 : 1;
    Switch(m_on != 0, true);
    if (m_on) {
      m_nextSwitch = now + m_onTime;
    } else {
      m_flickering = 1;
      m_flickerEnd = now + m_flickerTime;
    }
    return;
  }
  // The flicker can stop in either state, so off is set explicitly before the off time starts.
  if (nowTicks >= Ticks(m_flickerEnd)) {
    m_on = 0;
    Switch(false, true);
    m_nextSwitch = now + m_offTime;
    m_flickering = 0;
    return;
  }
  m_flickerAccumulator += SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // The threshold is drawn anew each frame, which makes the gaps uneven: up to 0.05 s nothing
  // toggles, beyond 0.25 s a toggle is certain.
  const float threshold = RandomFloatRange(0.05f, 0.25f);
  if (m_flickerAccumulator > threshold) {
    m_flickerAccumulator = 0.0f;
    m_on = m_on ? 0 : 1;
    Switch(m_on != 0, false);
  }
}

void LightToggle::Switch(bool on, bool notify) {
  ZGEOM* self = GetAttachedGeom();
  if (notify && self) {
    if (ZGEOM* target = ZGEOM::GeomOf(m_notify))
      target->ReceiveMessage(LevelObjects::Message(on ? "Activate" : "Deactivate"), 0, self);
  }
  // The counter lives for one call, so every switch-on starts counting afresh. Refs that no longer
  // resolve are skipped and not counted.
  u8 counter = u8(m_soundPeriod);
  for (u32 ref : m_objects) {
    ZGEOM* object = ZGEOM::GeomOf(ref);
    if (!object) continue;
    SwitchObject(object, on);
    if (!on) continue;
    if (CountSwitchedOn(&counter, m_soundPeriod)) PlaySoundAt(object);
  }
}

// With a period of 3 the counter goes 3, 1, 2, 3 and objects 1, 4 and 7 sound; with a period of 1
// every object does.
bool LightToggle::CountSwitchedOn(u8* counter, u16 period) {
  // Compared before it counts, so the first object (counter = period) sounds.
  const bool sounds = *counter == u8(period);
  if (sounds) *counter = 0;
  *counter = u8(*counter + 1);
  return sounds;
}

void LightToggle::SwitchObject(ZGEOM* object, bool on) {
  if (auto* light = dynamic_cast<ZLIGHT*>(object)) {
    on ? light->TurnOn() : light->TurnOff();
  } else {
    object->SetHidden(!on);
  }
}

void LightToggle::PlaySoundAt(ZGEOM* object) {
  ZGEOM* parent = object->GetParent();
  // The parent plays the sound at the object's node position, so an object lacking either stays
  // silent, as does a sound ref of 0.
  if (!m_sound || !parent || !EngineSoundModule() || !object->GetNode()) return;
  parent->AddSound3D(nullptr, object->GetNode()->GetPos(), m_sound, SOUNDKIND_BANKEVENT, 0, 0);
}

bool LightToggle::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads the fields back in exactly this order and with these types.
  writer->Write(m_on)->Write(m_blinkStart)->Write(m_nextSwitch)->Write(m_flickerEnd);
  writer->Write(m_flickerAccumulator)->Write(m_flickering);
  return true;
}

bool LightToggle::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_on);
  reader->Read(&m_blinkStart);
  reader->Read(&m_nextSwitch);
  reader->Read(&m_flickerEnd);
  reader->Read(&m_flickerAccumulator);
  reader->Read(&m_flickering);
  return !reader->HasFailed();
}
