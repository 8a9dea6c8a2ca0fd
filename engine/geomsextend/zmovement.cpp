#include "engine/geomsextend/zmovement.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zanimfile.h"

bool ZMovement::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) {
  Integrate(mat, pos, newMat, newPos, velocity);
  return Collide(mat, pos, *newMat, newPos, *velocity);
}

void ZMovement::Integrate(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3*) {
  *newMat = mat;
  *newPos = pos;
}

void ZMovement::ChooseMotion(const ZMat3&, const ZVec3&, ZVec3* velocity, float* rotation) {
  *velocity = {};
  *rotation = 0.0f;
}

float ZMovement::GetAnimStartOffset(const ZAnimRecord* anim) {
  // A header without a frame rate has no start time to speak of.
  if (!anim || anim->FramesPerSecond() <= 0) return 0.0f;
  return float(anim->StartOffset()) / float(anim->FramesPerSecond());
}

bool ZMovement::Save(ZSaveGame* writer) {
  writer->Write(m_phase);
  return true;
}

bool ZMovement::Load(ZLoadGame* reader) {
  reader->Read(&m_phase);
  FindAnims();
  return !reader->HasFailed();
}

void ZMovement::MeasureAnim(ZPlayerAnimInfo* entry) { m_owner->GetAnimInfo(entry); }

const ZAnimRecord* ZMovement::FindAnim(const char* pattern) { return m_owner->FindActionAnim(pattern); }

float ZMovement::GetFrameTime() const {
  if (m_stepLength != 0.0f) return m_stepLength;
  return SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
}
