#include "engine/eventsbase/zstdobjscrolltexture.h"

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZSTDOBJ_ScrollTexture, "ScrollTexture", "ZSTDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_RUNWHILEPAUSED | EVENT_KEEPDATA);

float* TextureScrollSpeeds(u32 textureId) {
  ZRenderBaseDll* renderer = GetRenderModule();
  ZTextureEntry* entry = renderer ? renderer->GetTexture(textureId) : nullptr;
  return entry ? entry->scroll : nullptr;
}

ZSTDOBJ_ScrollTexture::ZSTDOBJ_ScrollTexture()
    : m_msgStart(EngineMessageId("MSG_StartAnimation")), m_msgStop(EngineMessageId("MSG_StopAnimation")) {}

void ZSTDOBJ_ScrollTexture::OnInit() { ReadKeptSection(); }

void ZSTDOBJ_ScrollTexture::ReadKeptSection() {
  u32 size = 0;
  u8* section = GetDataBlock(&size);
  DBREAD reader(section, section ? section + size : nullptr);
  const char* name = section && NextEntryIs(&reader, DBLK_STRING) ? reader.GetString() : nullptr;
  StrCopyBounded(m_textureName, sizeof(m_textureName), name ? name : "");
  float* fields[] = {&m_uSpeed, &m_vSpeed, &m_uStart, &m_vStart, &m_uRange, &m_vRange};
  for (float* field : fields)
    *field = section && NextEntryIs(&reader, DBLK_FLOAT) ? float(reader.GetFloat()) : 0.0f;
  // The section holds the ends; the ranges are what lies between start and end.
  m_uRange -= m_uStart;
  m_vRange -= m_vStart;
  m_cleared[0] = m_cleared[1] = 0.0f;
  m_scrollSpeeds = nullptr;
}

void ZSTDOBJ_ScrollTexture::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* scroll = dynamic_cast<ZSTDOBJ_ScrollTexture*>(other);
  if (!scroll) return;
  m_cleared[0] = scroll->m_cleared[0];
  m_cleared[1] = scroll->m_cleared[1];
  m_uSpeed = scroll->m_uSpeed;
  m_vSpeed = scroll->m_vSpeed;
  m_uStart = scroll->m_uStart;
  m_uRange = scroll->m_uRange;
  m_vStart = scroll->m_vStart;
  m_vRange = scroll->m_vRange;
  m_textureId = scroll->m_textureId;
}

void ZSTDOBJ_ScrollTexture::OnFrameUpdate() {
  if (!m_scrollSpeeds) LookUpEntry();
  ClearTimerFlags(EVENT_FRAME, false);
}

void ZSTDOBJ_ScrollTexture::LookUpEntry() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  m_textureId = prims && node ? prims->FindMaterialId(node->GetPrimitive(), m_textureName) : 0;
  m_scrollSpeeds = m_textureId ? TextureScrollSpeeds(m_textureId) : nullptr;
  WriteSpeeds(m_uSpeed, m_vSpeed);
}

void ZSTDOBJ_ScrollTexture::WriteSpeeds(float u, float v) {
  if (!m_scrollSpeeds) return;
  m_scrollSpeeds[0] = u;
  m_scrollSpeeds[1] = v;
}

int ZSTDOBJ_ScrollTexture::OnMessage(u16 message, uword data) {
  (void)data;
  if (IsMessage(message, m_msgStart)) {
    if (m_scrollSpeeds)
      WriteSpeeds(m_uSpeed, m_vSpeed);
    else
      UpdateTimer(EVENT_FRAME);
  } else if (IsMessage(message, m_msgStop)) {
    if (m_scrollSpeeds)
      WriteSpeeds(0.0f, 0.0f);
    else
      ClearTimerFlags(EVENT_FRAME, false);
  }
  return 0;
}

// The entry is looked up here rather than in a frame update registered for it: the routine keeps the
// updates it had at the save, so a save taken before the next frame holds what the loaded one did.
void ZSTDOBJ_ScrollTexture::PostLoad(int pass) {
  (void)pass;
  if (!m_scrollSpeeds) LookUpEntry();
}

bool ZSTDOBJ_ScrollTexture::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadKeptSection();
  return true;
}
