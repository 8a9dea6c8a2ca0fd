#include "engine/geomsbase/zhelper.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/zmalloc.h"

ZGEOM_CLASSINFO(ZHELPER, "ZSTDOBJ", GEOMTYPE_ZHELPER, 0);

ZHELPER::~ZHELPER() { EngineFree(m_text); }

void ZHELPER::SetText(const ZVec3& position, const char* text, u32 colour) {
  m_textColour = colour;
  EngineFree(m_text);
  m_text = EngineStrDup(text);
  ZMat3 identity;
  identity.SetIdentity();
  SetMatPos(identity, position);
}

void ZHELPER::EnableTextMarker(bool on) {
  m_shapeFlags = on ? m_shapeFlags | HELPERSHAPE_TEXT : m_shapeFlags & ~HELPERSHAPE_TEXT;
}
