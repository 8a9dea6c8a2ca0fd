// The hidden geom through which groups issue debug drawing: it keeps the lines and boxes the game
// adds (world space, each under a handle that is never 0) until they are removed, and draws them
// into every view that draws it. Its operations take the shapes' values through their addresses,
// as the groups' typed forms pass them; the addresses live for the call only.
//
// Shapes added and never removed stay; past MaxShapes an add answers 0 and keeps nothing, so a
// caller that adds a shape every frame cannot grow the geom without end.
#pragma once

#include <map>

#include "engine/geomsbase/zgeom.h"

class DEdivuGeom : public ZGEOM {
 public:
  static constexpr size_t MaxShapes = 4096;

  DEdivuGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}

  bool GetBounds() override { return false; }
  // One 32-bit entry, dropped; then the end of the section.
  void ReadProperties(DBLK* block) override;
  // Every kept line and box, in the order they were added; the transform is not used.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;

  // A line (from, to, colour) -> its handle.
  virtual int DebugDraw3(uword from, uword to, uword colour);
  virtual int DebugDraw4(uword a, uword b, uword c, uword d) { return (void)a, (void)b, (void)c, (void)d, 0; }
  // Removes the line of the handle.
  virtual int DebugDraw1(uword handle);
  virtual int DebugDraw4Create(uword a, uword b, uword c, uword d) {
    return (void)a, (void)b, (void)c, (void)d, 0;
  }
  virtual int DebugDraw5(uword a, uword b, uword c, uword d, uword e) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, 0;
  }
  virtual int DebugDraw1B(uword a) { return (void)a, 0; }
  // A box (frame, centre, half-size, colour, flags) -> its handle.
  virtual int DebugDraw5Create(uword mat, uword centre, uword halfSize, uword colour, uword flags);
  // The box of the handle takes the new values; 0.
  virtual int DebugDraw6(uword handle, uword mat, uword centre, uword halfSize, uword colour, uword flags);
  // Removes the box of the handle.
  virtual int DebugDraw1C(uword handle);

  size_t GetLineCount() const { return m_lines.size(); }
  size_t GetBoxCount() const { return m_boxes.size(); }

 private:
  struct Line {
    ZVec3 from, to;
    u32 colour;
  };
  struct Box {
    ZMat3 mat;
    ZVec3 centre, halfSize;
    u32 colour;
  };
  static Box BoxAt(uword mat, uword centre, uword halfSize, uword colour);
  // The next handle, or 0 when the geom is full.
  int NextHandle();

  std::map<int, Line> m_lines;
  std::map<int, Box> m_boxes;
  int m_lastHandle = 0;
};
