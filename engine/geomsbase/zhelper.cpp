/*
 * Keeps a set of shape flags and uses them to size, place and draw a debugging marker. A box or
 * line has to be enabled before its setter takes effect; the setter then moves the marker and
 * stores the size. GetBounds turns the enabled shapes into the node's box, and Draw reads that box
 * back for the two box shapes.
 */
#include "engine/geomsbase/zhelper.h"

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/zmalloc.h"

ZGEOM_CLASSINFO(ZHELPER, "ZSTDOBJ", GEOMTYPE_ZHELPER, 0);

namespace {

// Start value for both corners, so that the first shape replaces it. The difference of the two
// corners, 2e38, still fits a float.
constexpr float Empty = 1e38f;

void Widen(ZVec3* low, ZVec3* high, const ZVec3& halfSize) {
  Vec3Min(*low, halfSize * -1.0f);
  Vec3Max(*high, halfSize);
}

}  // namespace

ZHELPER::ZHELPER(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
  if (node) node->ModifyFlags(ZBaseGeom::Dynamic, 0);
}

ZHELPER::~ZHELPER() { EngineFree(m_text); }

bool ZHELPER::GetBounds() {
  ZVec3 low = {Empty, Empty, Empty}, high = {-Empty, -Empty, -Empty};
  const ZVec3 marker = {MarkerHalfSize, MarkerHalfSize, MarkerHalfSize};
  if (Shows(HELPERSHAPE_CROSS | HELPERSHAPE_TEXT)) Widen(&low, &high, marker);
  if (Shows(HELPERSHAPE_BOXA)) Widen(&low, &high, m_boxA);
  if (Shows(HELPERSHAPE_BOXB)) Widen(&low, &high, m_boxB);
  if (Shows(HELPERSHAPE_LINE)) {
    // Assigned rather than widened, so the box of a cross or text marker found above is dropped. A
    // line of length 100 gives a box from (-0.1, -0.1, -50) to (0.1, 0.1, 50).
    high = {LineHalfThickness, LineHalfThickness, m_lineLength * 0.5f};
    low = high * -1.0f;
  }
  if (ZBaseGeom* node = GetNode()) node->SetBox((low + high) * 0.5f, (high - low) * 0.5f);
  return true;
}

void ZHELPER::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  (void)drawList;
  ZBaseGeom* node = GetNode();
  if (!view || !node) return;
  const ZVec3 origin = {0.0f, 0.0f, 0.0f};
  if (Shows(HELPERSHAPE_CROSS)) view->DrawDebugCross(mat, pos);
  if (Shows(HELPERSHAPE_BOXB)) view->DrawDebugBox(mat, origin, node->GetBoundSize());
  if (Shows(HELPERSHAPE_BOXA)) view->DrawDebugBox(mat, origin, node->GetBoundSize());
  if (Shows(HELPERSHAPE_LINE))
    view->DrawDebugBox(mat, origin, {LineHalfThickness, LineHalfThickness, m_lineLength * 0.5f});
}

void ZHELPER::SetBoxB(const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize) {
  if (!Shows(HELPERSHAPE_BOXB)) return;
  SetMatPos(mat, pos);
  m_boxB = halfSize;
}

void ZHELPER::SetLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  if (!Shows(HELPERSHAPE_LINE)) return;
  ZVec3 direction = to - from;
  m_lineLength = direction.Length();
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  SetMatPos(mat, (from + to) * 0.5f);
  m_lineColour = colour;
}

void ZHELPER::SetBoxA(const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize, u32 colour) {
  if (!Shows(HELPERSHAPE_BOXA)) return;
  SetMatPos(mat, pos);
  m_boxA = halfSize;
  m_boxColour = colour;
}

// Unlike the box and line setters, this one works whether or not its shape is on. The marker owns
// the copy of the text, and the destructor frees it.
void ZHELPER::SetText(const ZVec3& position, const char* text, u32 colour) {
  m_textColour = colour;
  EngineFree(m_text);
  m_text = EngineStrDup(text);
  ZMat3 identity;
  identity.SetIdentity();
  SetMatPos(identity, position);
}

void ZHELPER::EnableShape(u32 shape, bool on) {
  // With BOXA (0x2) on, a call for LINE (0x4) gives 0x2 & 0xE & ~0x4 = 0x2, so it returns. The
  // shape's own bit is masked out, so a shape that is on can still be turned off.
  if ((shape & HELPERSHAPE_EXCLUSIVE) && (m_shapeFlags & HELPERSHAPE_EXCLUSIVE & ~shape)) return;
  m_shapeFlags = on ? m_shapeFlags | shape : m_shapeFlags & ~shape;
}

void ZHELPER::EnableTextMarker(bool on) { EnableShape(HELPERSHAPE_TEXT, on); }
void ZHELPER::EnableLine(bool on) { EnableShape(HELPERSHAPE_LINE, on); }
void ZHELPER::EnableBoxB(bool on) { EnableShape(HELPERSHAPE_BOXB, on); }
void ZHELPER::EnableBoxA(bool on) { EnableShape(HELPERSHAPE_BOXA, on); }
void ZHELPER::EnableCross(bool on) { EnableShape(HELPERSHAPE_CROSS, on); }
