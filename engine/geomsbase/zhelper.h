// The debugging marker groups make with CreateHelper, kept to what the groups use until the marker
// is built: its text marker, set up with a position, a text and a colour.
#pragma once

#include "engine/geomsbase/zstdobj.h"

// Shape flag bits.
enum : u32 { HELPERSHAPE_TEXT = 0x10 };

class ZHELPER : public ZSTDOBJ {
 public:
  ZHELPER(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  ~ZHELPER() override;

  // The text (copied) and its colour, at the position with the identity orientation.
  virtual void SetText(const ZVec3& position, const char* text, u32 colour);
  virtual void EnableTextMarker(bool on);

  u32 GetShapeFlags() const { return m_shapeFlags; }
  const char* GetText() const { return m_text; }
  u32 GetTextColour() const { return m_textColour; }

 private:
  u32 m_shapeFlags = 0;
  u32 m_textColour = 15066597;
  char* m_text = nullptr;
};
