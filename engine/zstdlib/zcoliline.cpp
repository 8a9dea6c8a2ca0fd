/*
 * Gives a line record its default state, with no hit object and fraction 1, and moves it to and
 * from a save game, where writer and reader must keep the same field order.
 */
#include "engine/zstdlib/zcoliline.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"

ZColiLine::ZColiLine()
    : start{}, delta{}, hitPoint{}, hitFraction(1.0f), hitObject(nullptr), hitTriangle{}, flags(1) {}

void SaveColiLine(ZSaveGame* writer, const ZColiLine& line) {
  writer->Write(line.start)->Write(line.delta)->Write(line.hitPoint)->Write(line.hitFraction);
  writer->Write(line.hitObject);
  for (const ZVec3& corner : line.hitTriangle) writer->Write(corner);
  writer->Write(line.flags);
}

// Reads into a local record, so a failed read leaves *line as it was. The hit object arrives as a
// 32-bit value, which GeomOf resolves only after the reads have succeeded.
bool LoadColiLine(ZLoadGame* reader, ZColiLine* line) {
  ZColiLine loaded;
  reader->Read(&loaded.start);
  reader->Read(&loaded.delta);
  reader->Read(&loaded.hitPoint);
  reader->Read(&loaded.hitFraction);
  u32 hitObject = 0;
  reader->Read(&hitObject);
  for (ZVec3& corner : loaded.hitTriangle) reader->Read(&corner);
  reader->Read(&loaded.flags);
  if (reader->HasFailed()) return false;
  loaded.hitObject = ZGEOM::GeomOf(hitObject);
  *line = loaded;
  return true;
}
