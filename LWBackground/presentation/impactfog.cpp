/*
 * Turns an "Activate" message into a FogBurst built from the level data's settings, the geom's
 * position and the current time. The burst goes straight to the controller registered in the game
 * data by a direct AddBurst call, not as an "ImpactFog" message. Each activation adds a separate
 * burst, so one geom can have several alive at once.
 */
#include "LWBackground/impactfog.h"

#include <algorithm>

#include "LWBackground/fogcontroller.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ImpactFog = ImpactFog;
ZROUT_CLASSINFO(ZGEOM_ImpactFog, "ImpactFog", "ZGEOM", 0, 0x25);

void ImpactFog::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_speed = float(reader->GetFloat());
  m_decay = float(reader->GetFloat());
  m_strength = float(reader->GetFloat());
  float colour[3] = {};
  reader->GetFloatArray(colour, 3);
  // Maps 0..255 to 0..1, so 51 becomes 0.2 and 255 becomes 1.
  for (int i = 0; i < 3; i++) m_colour[i] = colour[i] * (1.0f / 255.0f);
}

// The message id is not copied; OnInit looks it up.
void ImpactFog::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ImpactFog*>(other);
  if (!source) return;
  m_speed = source->m_speed;
  m_decay = source->m_decay;
  m_strength = source->m_strength;
  std::copy(std::begin(source->m_colour), std::end(source->m_colour), std::begin(m_colour));
}

void ImpactFog::OnInit() { m_activate = LevelObjects::Message("Activate"); }

int ImpactFog::OnMessage(u16 message, uword data) {
  (void)data;
  if (message == 0 || message != m_activate) return 0;
  ZLWGameData* game = ZLWGameData::Get();
  ZGEOM* geom = GetAttachedGeom();
  if (!game || !game->fogController || !geom) return 0;
  FogBurst burst{};
  ZMat3 mat;
  // Only the position is wanted; the matrix is there because the call returns both.
  geom->GetWorldMatPos(&mat, &burst.position);
  // The controller derives both radius and fading from this time, so it must be on the engine
  // clock that it reads too.
  burst.start = EngineNow();
  burst.speed = m_speed;
  burst.decay = m_decay;
  burst.strength = m_strength;
  std::copy(std::begin(m_colour), std::end(m_colour), std::begin(burst.colour));
  game->fogController->AddBurst(burst);
  return 0;
}
