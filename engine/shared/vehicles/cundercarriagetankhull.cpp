// CUnderCarriageTank: the hull's height, pitch and roll, and the save record.
#include <algorithm>
#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/cundercarriagetank.h"

// The hull ----------------------------------------------------------------------------------------

void CUnderCarriageTank::ComputeHull() {
  // The mean runs over front and back dampers alike, so a group with more wheels weighs more. Body
  // heights of 100, 104, 96 and 100 average 100 and put the hull at 125.
  float sum = 0.0f;
  u32 count = 0;
  ForEachDamper([&](CDamper& damper, CWheel&, u32) {
    sum += damper.GetBodyHeight();
    ++count;
  });
  // Without dampers the hull keeps its last height, and the division by zero is avoided.
  if (count) position.y = sum / float(count) + HullRaise;
  // The order matters: the targets come from this frame's damper heights, pitch and roll then turn
  // toward them, and the matrix is built last from the result.
  ComputeTargets();
  TurnTilts();
  BuildMatrix();
}

// Roll from the steepest left-to-right pair of either group, pitch from the steeper of the two first
// front-to-back pairs.
void CUnderCarriageTank::ComputeTargets() {
  u32 front = GroupSize(frontCount), back = GroupSize(backCount);
  float rollRise = 0.0f;
  // Slots pair up as left (even) and right (odd), and the rise is right minus left. The tests on
  // first + 1 leave out a wheel without a partner: with three front wheels only slots 0 and 1
  // count.
  for (u32 first = 0; first + 1 < MaxGroupWheels; first += 2) {
    if (first + 1 < front)
      rollRise =
          Larger(rollRise, frontDampers[first + 1].GetBodyHeight() - frontDampers[first].GetBodyHeight());
    if (first + 1 < back)
      rollRise =
          Larger(rollRise, backDampers[first + 1].GetBodyHeight() - backDampers[first].GetBodyHeight());
  }
  // The rise is back minus front, taken on the left side from slots 0 and on the right from slots
  // 1. It stays 0 when a group is empty.
  float pitchRise = 0.0f;
  if (front >= 1 && back >= 1) pitchRise = backDampers[0].GetBodyHeight() - frontDampers[0].GetBodyHeight();
  if (front >= 2 && back >= 2)
    pitchRise = Larger(pitchRise, backDampers[1].GetBodyHeight() - frontDampers[1].GetBodyHeight());
  // Roll is measured across the track width, pitch along the length between the groups.
  targetRoll = TiltOf(rollRise, track, MaxTilt);
  targetPitch = TiltOf(pitchRise, length, MaxTilt);
}

// The record ----------------------------------------------------------------------------------------

bool CUnderCarriageTank::Save(ZSaveGame* writer) {
  // Load reads these fields in exactly this order, so a field added here needs its read at the
  // same place there.
  writer->Write(position)->Write(matrix)->Write(pitch)->Write(targetPitch)->Write(roll)->Write(targetRoll);
  writer->Write(nextFrontProbe)->Write(nextBackProbe)->Write(simulationTime);
  writer->Write(heading)->Write(previousHeading);
  for (float value : {probeHeight, speed, acceleration, yawChange, yawRate, sign}) writer->Write(value);
  writer->Write(tank)->Write(frontCount)->Write(backCount);
  // All eight slots of each array are written whatever the counts say, so the layout of the record
  // does not depend on how many wheels the tank has.
  for (CDamper& damper : frontDampers) damper.Save(writer);
  for (CDamper& damper : backDampers) damper.Save(writer);
  for (CWheel& wheel : frontWheels) wheel.Save(writer);
  for (CWheel& wheel : backWheels) wheel.Save(writer);
  writer->Write(leftBelt)->Write(rightBelt);
  for (float value : {loadScale, yawScale, step, track, length}) writer->Write(value);
  writer->Write(boxSize)->Write(keepUpdating);
  for (ZEmitterBinding& exhaust : exhausts) exhaust.Save(writer);
  writer->Write(exhaustCount)->Write(rightBeltOffset)->Write(leftBeltOffset)->Write(ready);
  return true;
}

bool CUnderCarriageTank::Load(ZLoadGame* reader) {
  reader->Read(&position);
  reader->Read(&matrix);
  for (float* value : {&pitch, &targetPitch, &roll, &targetRoll}) reader->Read(value);
  reader->Read(&nextFrontProbe);
  reader->Read(&nextBackProbe);
  reader->Read(&simulationTime);
  reader->Read(&heading);
  reader->Read(&previousHeading);
  for (float* value : {&probeHeight, &speed, &acceleration, &yawChange, &yawRate, &sign}) reader->Read(value);
  // The tank was written from its pointer but comes back as a reference, which has to be resolved
  // to a geom again.
  u32 tankRef = 0;
  reader->Read(&tankRef);
  tank = ZGEOM::GeomOf(tankRef);
  // The counts are taken as they stand in the record; GroupSize caps them at eight wherever the
  // dampers and wheels are walked.
  reader->Read(&frontCount);
  reader->Read(&backCount);
  for (CDamper& damper : frontDampers) damper.Load(reader);
  for (CDamper& damper : backDampers) damper.Load(reader);
  for (CWheel& wheel : frontWheels) wheel.Load(reader);
  for (CWheel& wheel : backWheels) wheel.Load(reader);
  reader->Read(&leftBelt);
  reader->Read(&rightBelt);
  for (float* value : {&loadScale, &yawScale, &step, &track, &length}) reader->Read(value);
  reader->Read(&boxSize);
  reader->Read(&keepUpdating);
  for (ZEmitterBinding& exhaust : exhausts) exhaust.Load(reader);
  reader->Read(&exhaustCount);
  reader->Read(&rightBeltOffset);
  reader->Read(&leftBeltOffset);
  // Read before the check below, which may still clear it.
  reader->Read(&ready);
  // A record that names no tank, or a group without wheels, leaves nothing to ride on.
  if (!tank || frontCount == 0 || backCount == 0) ready = 0;
  return true;
}
