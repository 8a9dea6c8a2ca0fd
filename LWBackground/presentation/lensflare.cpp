/*
 * Shows one picture of a lens flare, driven entirely by the controller's update messages. Each
 * message sets a target alpha, moves the current alpha one step toward it and then places the
 * picture. The fade has no frame update of its own, so it advances only while messages keep
 * coming.
 */
#include "LWBackground/lensflare.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/lensflarecontrol.h"
#include "LWBackground/levelobjectaids.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwinobj.h"

// The level data names the class by its owner and short name.
using ZWinPic_LensFlare = LensFlare;
ZROUT_CLASSINFO(ZWinPic_LensFlare, "LensFlare", "ZWinPic", 0, 0x25);

namespace {

// The fallback width of 640 equals the reference width in OnInit, so sizes are then used unscaled.
void ScreenSize(float* width, float* height) {
  ZRenderDraw* window = FirstRenderWindow();
  *width = window ? float(window->GetWidth()) : 640.0f;
  *height = window ? float(window->GetHeight()) : 480.0f;
}

}  // namespace

void LensFlare::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_axis = float(reader->GetFloat());
  m_size = float(reader->GetFloat());
  m_strength = float(reader->GetFloat());
  for (s32& c : m_colour) c = reader->GetInt();
}

void LensFlare::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<LensFlare*>(other);
  if (!source) return;
  m_axis = source->m_axis;
  m_size = source->m_size;
  m_strength = source->m_strength;
  std::copy(std::begin(source->m_colour), std::end(source->m_colour), std::begin(m_colour));
}

void LensFlare::OnInit() {
  m_current = 0;
  m_update = LevelObjects::Message("LensFlare_Update");
  ZWINOBJ* picture = AsWindowObject(GetAttachedGeom());
  if (!picture) return;
  picture->SetHidden(true);
  float width, height;
  ScreenSize(&width, &height);
  // Sizes are given for a screen 640 wide: size 32 becomes 64 at a width of 1280. Width sets both
  // sides, which keeps the picture square.
  const float scale = width * m_size / 640.0f;
  picture->SetSize(scale, scale);
  picture->SetColorVec(float(m_colour[0]), float(m_colour[1]), float(m_colour[2]));
}

void LensFlare::FadeStep() {
  if (m_current == m_target) return;
  ZWINOBJ* picture = AsWindowObject(GetAttachedGeom());
  const float seconds = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // Limited before the conversion so that a very long frame cannot overflow the integer. A 16 ms
  // frame gives a step of 32.
  const s32 step = s32(std::clamp(seconds * AlphaPerSecond, 0.0f, float(FullAlpha)));
  const s32 old = m_current;
  // The min and max stop at the target: 240 plus a step of 32 toward 254 ends at 254.
  m_current = old < m_target ? std::min(old + step, m_target) : std::max(old - step, m_target);
  if (!picture) return;
  // Unhides only on leaving 0, where the picture was hidden.
  if (old == 0 && m_current != 0) picture->SetHidden(false);
  if (m_current == 0)
    picture->SetHidden(true);
  else
    picture->SetAlpha(u8(m_current));
}

int LensFlare::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_update) return 0;
  const LensFlareRecord* record = ZMsgRecord<LensFlareRecord>::From(data);
  if (!record) return 0;
  const float target = std::clamp(m_strength * record->intensity * float(FullAlpha), 0.0f, float(FullAlpha));
  m_target = s32(target);
  FadeStep();
  // A record without a visible light is all zero and would throw the picture into the screen
  // corner, so a fading element stays where it last stood.
  if (m_target == 0) return 0;
  ZGEOM* geom = GetAttachedGeom();
  float width, height;
  ScreenSize(&width, &height);
  const float halfW = float(s32(width) / 2), halfH = float(s32(height) / 2);
  if (geom)
    geom->SetPos({halfW * record->rectW + width * record->x * m_axis,
                  halfH * record->rectH + height * record->y * m_axis, 0.0f});
  return 0;
}
