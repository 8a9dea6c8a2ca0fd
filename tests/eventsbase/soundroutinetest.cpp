/*
 * Gives sound routines real sources to work on and steps them by hand. The constructor installs a
 * bank of two waves, AddSource points a source's record at "Hum", and AttachRoutine feeds a new
 * routine its properties and, on request, its init event. FrameAt then moves the clocks and runs
 * one frame.
 */
#include "tests/eventsbase/soundroutinetest.h"

#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"

SoundRoutineTest::SoundRoutineTest() : TestSoundModule(system) {
  hum = bank.AddWave("Hum", 0x100, 2.0f);
  drone = bank.AddWave("Drone", 0x100, 3.0f);
  SetBank(bank);
}

// The list holds references instead of pointers, so a source a test has already deleted is looked
// up and skipped.
SoundRoutineTest::~SoundRoutineTest() {
  // Sources give their records back while the module is there.
  for (u32 ref : sources)
    if (ZGEOM* geom = ZGEOM::GeomOf(ref)) delete geom;
}

ZSNDOBJ* SoundRoutineTest::AddSource(const char* name, bool start, ZGEOM* parent) {
  auto* source = static_cast<ZSNDOBJ*>(Add(name, "ZSNDOBJ", parent));
  sources.push_back(Ref(source));
  // The wave has to be set before PreInit starts the source.
  if (ZSoundObject* record = source->GetRecord()) record->sound = hum;
  if (start) source->PreInit();
  return source;
}

ZEventBase* SoundRoutineTest::AttachRoutine(ZGEOM* geom, const char* className,
                                            const std::function<void(Properties&)>& write, bool init) {
  ZEventBase* routine = geom->CreateEvent(className, 0);
  if (!routine) return nullptr;
  Properties properties;
  if (write) write(properties);
  properties.WriteGroup();
  DBREAD reader(properties.Read());
  routine->ReadProperties(&reader);
  if (init) routine->CallTimed(EVENT_INIT, 0, 0);
  return routine;
}

void SoundRoutineTest::FrameAt(ZTime time, float seconds) {
  system->SetEngineTime(time);
  system->SetFrameDuration(seconds);
  system->SetTimeDelta(seconds);
  SetClock(time);
  system->SetRealFrameDuration(seconds);
  database->Frame(1);
  system->ClearBusyFlag();
}

bool SoundRoutineTest::CopyState(ZEventBase* from, ZEventBase* to) {
  bool saved = false;
  const std::vector<u8> bytes =
      SavedBytes([&](ZSaveGame* writer) { saved = from->SaveState(writer); }, SAVEBUFFER_EVENTSDATA);
  // If saving fails, nothing is loaded and the target keeps its state.
  return saved && LoadStateRecord(to, bytes);
}
