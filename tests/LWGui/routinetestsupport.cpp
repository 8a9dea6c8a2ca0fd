/*
 * Writes property blocks in memory and has routines and heroes read them. Each block is freed once
 * it has been read, and the init, start or pre-initialisation step comes after the read, so that
 * it finds the properties set.
 */
#include "tests/LWGui/routinetestsupport.h"

#include "LWBackground/zlwhero.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"

void ReadRoutineProperties(ZEventBase* routine, const std::function<void(DBLKWriter&)>& properties) {
  DBLKWriter writer(nullptr, 0);
  properties(writer);
  // Closes the properties here, so the function passed in writes just its own values.
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  routine->ReadProperties(&reader);
  EngineFree(writer.GetBlock());
}

void ReadAndStartRoutine(ZEventBase* routine, const std::function<void(DBLKWriter&)>& properties) {
  ReadRoutineProperties(routine, properties);
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
}

void SetUpSinglePlayerHero(ZLWHERO* hero) {
  DBLKWriter writer(nullptr, 0);
  for (int i = 0; i < 3; i++) writer.WriteGroup();
  writer.WriteLong(0);
  writer.WriteGroup();
  writer.WriteGroup();
  writer.WriteLong(1);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  hero->ReadProperties(&block);
  EngineFree(writer.GetBlock());
  hero->PreInit();
}
