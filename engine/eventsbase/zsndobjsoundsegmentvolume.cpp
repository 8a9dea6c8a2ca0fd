/*
 * Converts between the decibels a volume ramp works in and the linear factor kept in the source's
 * record: TakeCurrent goes one way, Apply the other.
 */
#include "engine/eventsbase/zsndobjsoundsegmentvolume.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundSegmentVolume, "SoundSegmentVolume", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZSNDOBJ_SoundSegmentVolume::ReadTarget(DBREAD* reader) { m_target = float(reader->GetFloat()); }

void ZSNDOBJ_SoundSegmentVolume::WriteTarget(ZSaveGame* writer) { writer->Write(m_target); }

void ZSNDOBJ_SoundSegmentVolume::ReadSavedTarget(ZLoadGame* reader) { reader->Read(&m_target); }

float ZSNDOBJ_SoundSegmentVolume::TakeCurrent() {
  ZSoundObject* record = OwnerSoundRecord(this);
  // The negated test also catches a NaN factor; log10 of 0 would be minus infinity.
  if (!record || !(record->volumeFactor > 0.0f)) return SilenceDb;
  // A factor of 0.5 gives about -6 dB; 0.000001 gives -120 and is raised to -100.
  return std::max(SilenceDb, 20.0f * std::log10(record->volumeFactor));
}

void ZSNDOBJ_SoundSegmentVolume::Apply() {
  if (ZSoundObject* record = OwnerSoundRecord(this))
    record->volumeFactor = std::pow(10.0f, m_current / 20.0f);
}
