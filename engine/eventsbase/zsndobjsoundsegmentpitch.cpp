/*
 * Supplies a pitch ramp with its integer target and the source's present pitch, saves and loads
 * that target, and writes the ramp's value back to the source's record.
 */
#include "engine/eventsbase/zsndobjsoundsegmentpitch.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundSegmentPitch, "SoundSegmentPitch", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZSNDOBJ_SoundSegmentPitch::ReadTarget(DBREAD* reader) { m_target = reader->GetInt(); }

void ZSNDOBJ_SoundSegmentPitch::WriteTarget(ZSaveGame* writer) { writer->Write(m_target); }

void ZSNDOBJ_SoundSegmentPitch::ReadSavedTarget(ZLoadGame* reader) { reader->Read(&m_target); }

float ZSNDOBJ_SoundSegmentPitch::TakeCurrent() {
  ZSoundObject* record = OwnerSoundRecord(this);
  return record ? float(record->pitch) : 0.0f;
}

void ZSNDOBJ_SoundSegmentPitch::Apply() {
  // The fraction is lost only in the record: m_current at 50.7 writes 50 and itself stays 50.7.
  if (ZSoundObject* record = OwnerSoundRecord(this)) record->pitch = TruncToInt32(m_current);
}
