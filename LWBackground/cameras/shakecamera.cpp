/*
 * Turns a trigger message into shake messages for the cameras in view. The properties, or a copied
 * routine, set the strength, trigger and radius; OnInit then looks up the view cameras by name and
 * keeps references to them. Shake, reached from OnMessage or from OnInit itself, fills one record
 * and sends it to the active camera behind each reference.
 */
#include "LWBackground/shakecamera.h"

#include "LWBackground/camerashakerecord.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ShakeCamera = ShakeCamera;
ZROUT_CLASSINFO(ZGEOM_ShakeCamera, "ShakeCamera", "ZGEOM", 0, 0x823);

namespace {

constexpr const char* CameraNames[ShakeCamera::Views] = {"MainCamera", "MainCamera2", "MainCamera3",
                                                         "MainCamera4"};

}  // namespace

ShakeCamera::ShakeCamera()
    : m_shakeMessage(LevelObjects::Message("msgShakeCamera")), m_trigger(LevelObjects::Message("Activate")) {}

void ShakeCamera::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // A routine given no properties keeps its defaults (amplitude 0.5, "Activate").
  const int type = reader->PeekType();
  if (type == DBLK_END || type == DBLK_NONE) return;
  // Each read moves the reader on, so these four must stay in the order of the data.
  m_amplitude = float(reader->GetFloat());
  m_trigger = reader->GetWord();
  m_shakeAtStart = reader->GetInt() != 0;
  m_radius = float(reader->GetFloat());
}

void ShakeCamera::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ShakeCamera*>(other);
  // The camera references are not copied; they come from OnInit or LoadState.
  if (!source) return;
  m_amplitude = source->m_amplitude;
  m_trigger = source->m_trigger;
  m_shakeAtStart = source->m_shakeAtStart;
  m_radius = source->m_radius;
}

void ShakeCamera::OnInit() {
  for (int view = 0; view < Views; view++)
    m_cameras[view] = ZGEOM::RefOf(ZLWGameData::FindNamed(CameraNames[view]));
  // Must follow the lookup, since Shake sends only through m_cameras.
  if (m_shakeAtStart) Shake();
}

int ShakeCamera::OnMessage(u16 message, uword data) {
  (void)data;
  // A trigger of 0 in the data never fires.
  if (message != 0 && message == m_trigger) Shake();
  return 0;
}

void ShakeCamera::Shake() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  if (!m_shakeMessage) m_shakeMessage = LevelObjects::Message("msgShakeCamera");
  CameraShakeRecord shake;
  shake.amplitude = m_amplitude;
  ZMat3 mat;
  owner->GetWorldMatPos(&mat, &shake.source);
  // A radius of 0, the default, makes LWCamera1 use its own default radius.
  shake.radius = m_radius;
  // Stays in scope through the loop, because the receiving LWCamera1 accepts only a live record.
  ZMsgRecord<CameraShakeRecord> record(&shake);
  for (u32 ref : m_cameras) {
    auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(ref));
    ZCAMERA* shown = camera ? camera->GetActiveCamera() : nullptr;
    // If two views show the same LWCamera1, the second message changes nothing: its strength is no
    // greater and the delay is already running.
    if (shown) owner->SendMessage(shown, m_shakeMessage, record.Data());
  }
}

bool ShakeCamera::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Writes the geom each reference resolves to now, in the order LoadState reads them back.
  for (u32 ref : m_cameras) writer->Write(ZGEOM::GeomOf(ref));
  return true;
}

bool ShakeCamera::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  for (u32& ref : m_cameras) reader->Read(&ref);
  return !reader->HasFailed();
}
