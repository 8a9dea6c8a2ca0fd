// The debugging marker: a cross, one of two boxes or a line, and a text marker, at a place. Groups
// make text markers with CreateHelper. The boxes and the line exclude one another: enabling or
// disabling one of them changes nothing while another of them is on. A new marker's node is
// dynamic.
#pragma once

#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zvec3.h"

// Shape flag bits.
enum : u32 {
  HELPERSHAPE_CROSS = 0x1,
  HELPERSHAPE_BOXA = 0x2,
  HELPERSHAPE_LINE = 0x4,
  HELPERSHAPE_BOXB = 0x8,
  HELPERSHAPE_TEXT = 0x10,
  HELPERSHAPE_EXCLUSIVE = HELPERSHAPE_BOXA | HELPERSHAPE_LINE | HELPERSHAPE_BOXB,
};

class ZHELPER : public ZSTDOBJ {
 public:
  // Half extent of the cross and text marker's box; half thickness of the line's box.
  static constexpr float MarkerHalfSize = 70.0f;
  static constexpr float LineHalfThickness = 0.1f;

  ZHELPER(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZHELPER() override;

  // The union of the shapes' boxes; the line's box replaces the others.
  bool GetBounds() override;
  // Each shape through the view's debug drawing.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;

  // Each setter works only while its shape is on: it moves the marker and sets the shape.
  virtual void SetBoxB(const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize);
  // The line from one point to the other: placed at the midpoint, along the direction.
  virtual void SetLine(const ZVec3& from, const ZVec3& to, u32 colour);
  virtual void SetBoxA(const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize, u32 colour);
  // The text (copied) and its colour, at the position with the identity orientation.
  virtual void SetText(const ZVec3& position, const char* text, u32 colour);
  virtual void EnableTextMarker(bool on);
  virtual void EnableLine(bool on);
  virtual void EnableBoxB(bool on);
  virtual void EnableBoxA(bool on);
  virtual void EnableCross(bool on);

  u32 GetShapeFlags() const { return m_shapeFlags; }
  const char* GetText() const { return m_text; }
  u32 GetTextColour() const { return m_textColour; }
  u32 GetBoxColour() const { return m_boxColour; }
  u32 GetLineColour() const { return m_lineColour; }
  float GetLineLength() const { return m_lineLength; }
  const ZVec3& GetBoxAHalfSize() const { return m_boxA; }
  const ZVec3& GetBoxBHalfSize() const { return m_boxB; }

 private:
  void EnableShape(u32 shape, bool on);
  bool Shows(u32 shape) const { return (m_shapeFlags & shape) != 0; }

  u32 m_shapeFlags = 0;
  ZVec3 m_boxA = {1.0f, 1.0f, 1.0f};
  ZVec3 m_boxB = {1.0f, 1.0f, 1.0f};
  float m_lineLength = 0.0f;
  u32 m_lineColour = 0;
  u32 m_boxColour = 15020851;
  u32 m_textColour = 15066597;
  char* m_text = nullptr;
};
