/*
 * Blends the live fog bursts and the main camera's level into the scene's fog distances and back
 * colour, once per frame. Bursts arrive by message or through AddBurst and stay in a fixed array;
 * OnFrameUpdate weighs each at the hero's position. The results are offsets from the base values
 * that ReadBase takes in OnStart, so ReadBase has to run before a frame writes to those same scene
 * values. After a load the bases come from the save, while PostLoad renews the registration and
 * the camera ref.
 */
#include "LWBackground/fogcontroller.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

// The level data names the class by its owner and short name.
using ZGEOM_FogController = FogController;
ZROUT_CLASSINFO(ZGEOM_FogController, "FogController", "ZGEOM", 0, 0x37);

namespace {

// ln 4 / 1024: with the age in ticks, exp(-k age / decay) is 4^(-age in s / decay).
constexpr float DecayPerTick = 0.0013535157f;
constexpr float LevelTermPerSecond = 8.0f;

// Without a system interface this gives 0, which holds the level term where it is.
float FrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

CCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

float SceneFloat(const char* name) {
  float value = 0.0f;
  if (CCom* values = SceneValues()) values->GetFloatValue(name, &value);
  return value;
}

// Scales by 256, the inverse of ReadBase, so an untouched base colour survives the round trip: 128
// is read as 0.5 and packed as 128 again. A component of 1.0 gives 256 and is held at 255.
u8 ColourByte(float component) { return u8(std::clamp(component * 256.0f, 0.0f, 255.0f)); }

}  // namespace

// Register leaves this object's address in the game data, where ImpactFog picks it up; that entry
// must not outlive the controller.
FogController::~FogController() { ZGameData::ForgetInGameData(this); }

// Runs from OnInit and again from PostLoad, since the pointer in the game data is not part of this
// routine's saved state.
void FogController::Register() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->fogController = this;
}

void FogController::OnInit() {
  Register();
  m_impactFog = LevelObjects::Message("ImpactFog");
}

void FogController::OnStart() { ReadBase(); }

void FogController::ReadBase() {
  m_hero = VanguardGroundRef(0);
  m_baseFogBegin = SceneFloat("CameraFogBegin");
  m_baseFogFull = SceneFloat("CameraFogFull");
  s32 rgb[3] = {};
  if (CCom* values = SceneValues()) values->GetLongs("CameraBackColor", rgb, 3);
  for (int i = 0; i < 3; i++) m_baseColour[i] = float(rgb[i]) * (1.0f / 256.0f);
  ResolveCamera();
}

// Goes from the hero's ref to its camera and keeps only a ref, 0 if either is absent. The camera
// ref is not saved, so it has to be found again after a load.
void FogController::ResolveCamera() {
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_hero));
  ZGEOM* camera = hero ? hero->GetCameraGeom() : nullptr;
  m_mainCamera = camera ? ZGEOM::RefOf(camera) : 0;
}

// Looked up at each use. A null result skips only the back colour; the fog distances are still
// written.
ZCAMERA_MainCameraControl* FogController::CameraControl() const {
  ZGEOM* camera = ZGEOM::GeomOf(m_mainCamera);
  return camera ? dynamic_cast<ZCAMERA_MainCameraControl*>(camera->FindEvent("MainCameraControl")) : nullptr;
}

int FogController::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_impactFog) return 0;
  // AddBurst copies the record into a slot, so the sender's record need not outlive the message.
  if (const FogBurst* burst = ZMsgRecord<FogBurst>::From(data)) AddBurst(*burst);
  return 0;
}

// Ignores distance, unlike BurstWeight: it only ranks bursts for replacement. Strength 0.4 with a
// decay of 2 s counts as 0.1 after 2 s.
float FogController::CurrentStrength(const FogBurst& burst, ZTime now) const {
  const float age = ZTimeToSeconds(ZTimeSub(now, burst.start));
  return burst.decay > 0.0f ? burst.strength * std::pow(4.0f, -age / burst.decay) : 0.0f;
}

// Faded bursts keep their slots, so once five have arrived each new one overwrites another, even
// if the new one is weaker than all of them.
void FogController::AddBurst(const FogBurst& burst) {
  if (m_count < MaxBursts) {
    m_bursts[m_count++] = burst;
    return;
  }
  const ZTime now = EngineNow();
  u32 weakest = 0;
  for (u32 i = 1; i < MaxBursts; i++)
    if (CurrentStrength(m_bursts[i], now) < CurrentStrength(m_bursts[weakest], now)) weakest = i;
  m_bursts[weakest] = burst;
}

float FogController::BurstWeight(const FogBurst& burst, const ZVec3& at, ZTime now) {
  // A burst that never decays would divide by zero: it weighs nothing.
  if (!(burst.decay > 0.0f)) return 0.0f;
  // The signed difference makes a start time later than now negative, and such a burst weighs
  // nothing yet.
  const float age = float(s32(ZTimeSub(now, burst.start)));
  if (age < 0.0f) return 0.0f;
  const float radius = burst.speed * 3.0f * std::sqrt(age / 1024.0f);
  const ZVec3 d{at.x - burst.position.x, at.y - burst.position.y, at.z - burst.position.z};
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(distance <= radius)) return 0.0f;
  // Full weight in the inner half of the radius, then a linear fall to 0 at the rim. With speed 2
  // and an age of 4096 ticks (4 s) the radius is 12: up to distance 6 the factor is 1, at 9 it is
  // 0.5. A radius of 0 takes the first branch, so nothing is divided by it.
  const float weight = distance <= radius * 0.5f ? 1.0f : (radius - distance) / (radius * 0.5f);
  return burst.strength * std::exp(-DecayPerTick * age / burst.decay) * weight;
}

// Moves the level term toward its target by at most 8 per second, which smooths sudden changes.
// Level 255 gives a target of 0.9, reached from 0 in about 0.11 s; without a camera the target is
// 0 and the term fades out.
void FogController::StepLevelTerm() {
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_mainCamera));
  const float level = camera ? float(camera->GetFlareAlpha()) : 0.0f;
  const float target = std::sqrt(level / 255.0f) * 0.9f;
  const float step = FrameSeconds() * LevelTermPerSecond;
  m_levelTerm += std::clamp(target - m_levelTerm, -step, step);
}

void FogController::OnFrameUpdate() {
  ZGEOM* hero = ZGEOM::GeomOf(m_hero);
  if (!hero) return;
  const ZVec3 at = WorldPositionOf(hero);
  const ZTime now = EngineNow();
  float sum[3] = {};
  float total = 0.0f;
  for (u32 b = 0; b < m_count; b++) {
    const float k = BurstWeight(m_bursts[b], at, now);
    if (k == 0.0f) continue;
    // Sums differences from the base colour, so a burst of weight 1 alone gives exactly its own
    // colour and weight 0 leaves the base.
    for (int i = 0; i < 3; i++) sum[i] += (m_bursts[b].colour[i] - m_baseColour[i]) * k;
    total += k;
  }
  StepLevelTerm();
  // Subtracting a share of the base darkens it: at a term of 0.9 a tenth of the base colour is
  // left.
  for (int i = 0; i < 3; i++) sum[i] -= m_baseColour[i] * m_levelTerm;
  // The limits bound the shift of the fog distances however many bursts overlap: at most 0.5
  // nearer or 0.2 farther. Both distances move by the same amount, so the span between them is
  // kept.
  total = std::clamp(total + m_levelTerm, -0.2f, 0.5f);
  if (CCom* values = SceneValues()) {
    values->SetFloatTyped("CameraFogBegin", m_baseFogBegin - total, COMTYPE_FLOAT);
    values->SetFloatTyped("CameraFogFull", m_baseFogFull - total, COMTYPE_FLOAT);
  }
  if (ZCAMERA_MainCameraControl* control = CameraControl()) {
    u32 packed = 0;
    // Red ends up in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    for (int i = 0; i < 3; i++) packed = (packed << 8) | ColourByte(sum[i] + m_baseColour[i]);
    control->SetSceneBackColor(packed);
  }
}

void FogController::PostLoad(int pass) {
  if (pass != 0) return;
  Register();
  // The hero's camera is back only once the whole scene is.
  ResolveCamera();
}

// Ten four-byte values in an order that LoadBurst must mirror.
void FogController::SaveBurst(ZSaveGame* writer, const FogBurst& burst) {
  writer->Write(burst.position.x)->Write(burst.position.y)->Write(burst.position.z);
  writer->Write(s32(burst.start))->Write(burst.speed)->Write(burst.decay)->Write(burst.strength);
  for (float c : burst.colour) writer->Write(c);
}

void FogController::LoadBurst(ZLoadGame* reader, FogBurst* burst) {
  s32 start = 0;
  reader->Read(&burst->position.x);
  reader->Read(&burst->position.y);
  reader->Read(&burst->position.z);
  reader->Read(&start);
  burst->start = ZTime(start);
  reader->Read(&burst->speed);
  reader->Read(&burst->decay);
  reader->Read(&burst->strength);
  for (float& c : burst->colour) reader->Read(&c);
}

bool FogController::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_count);
  // All five slots are written whatever the count, which keeps the record's length fixed.
  for (const FogBurst& burst : m_bursts) SaveBurst(writer, burst);
  writer->Write(m_hero)->Write(m_baseFogBegin)->Write(m_baseFogFull);
  for (float c : m_baseColour) writer->Write(c);
  writer->Write(m_levelTerm);
  return true;
}

// Reads everything into locals first, so a failed read or a bad count leaves the controller's own
// fields unchanged.
bool FogController::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 count = 0;
  FogBurst bursts[MaxBursts] = {};
  u32 hero = 0;
  float begin = 0.0f, full = 0.0f, colour[3] = {}, levelTerm = 0.0f;
  reader->Read(&count);
  for (FogBurst& burst : bursts) LoadBurst(reader, &burst);
  reader->Read(&hero);
  reader->Read(&begin);
  reader->Read(&full);
  for (float& c : colour) reader->Read(&c);
  reader->Read(&levelTerm);
  // The slots after the count are read whatever it says: a larger count would run past them.
  if (reader->HasFailed() || count > MaxBursts) return false;
  m_count = count;
  std::copy(std::begin(bursts), std::end(bursts), std::begin(m_bursts));
  m_hero = hero;
  m_baseFogBegin = begin;
  m_baseFogFull = full;
  std::copy(std::begin(colour), std::end(colour), std::begin(m_baseColour));
  m_levelTerm = levelTerm;
  return true;
}
