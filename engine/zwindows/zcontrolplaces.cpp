#include "engine/zwindows/zcontrolplaces.h"

#include <cmath>
#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zvec3.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"

namespace {

// The type bits of window objects shown in a control's normal look: that look's and the one always
// shown.
constexpr u8 ShownInNormalLook = u8(ZCONTROL::STATE_NORMAL) | 0x80;

// The first text below the geom that belongs to the normal look (or to every look), depth first.
ZCHAROBJ* NormalText(ZBaseGeom* node) {
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    auto* text = dynamic_cast<ZCHAROBJ*>(owner);
    if (text && text->GetText() && *text->GetText() && (text->GetTypeBit() & ShownInNormalLook)) return text;
    if (ZCHAROBJ* inner = owner && !dynamic_cast<ZCONTROL*>(owner) ? NormalText(child) : nullptr)
      return inner;
  }
  return nullptr;
}

// The node's position summed up to the window system, which is the frame every window shares.
ZVec3 PlaceInSystem(ZBaseGeom* node) {
  ZVec3 at = {0.0f, 0.0f, 0.0f};
  for (ZBaseGeom* step = node; step; step = step->GetParent()) {
    if (dynamic_cast<ZWINDOWS*>(step->GetOwner())) break;
    at = at + step->GetPos();
  }
  return at;
}

// The gap between two spans; none where they overlap.
float Gap(float left, float right, float otherLeft, float otherRight) {
  return std::fmax(0.0f, std::fmax(left, otherLeft) - std::fmin(right, otherRight));
}

// How far ahead in the direction the other place lies, and how far to the side.
void Split(const ZControlPlaces::Place& from, const ZControlPlaces::Place& to, int direction, float* ahead,
           float* side) {
  switch (direction) {
    case ZCONTROL::NEIGHBOUR_LEFT:
    case ZCONTROL::NEIGHBOUR_RIGHT:
      *ahead = direction == ZCONTROL::NEIGHBOUR_RIGHT ? to.left - from.left : from.left - to.left;
      *side = std::fabs(to.top - from.top);
      break;
    default:
      *ahead = direction == ZCONTROL::NEIGHBOUR_DOWN ? to.top - from.top : from.top - to.top;
      *side = Gap(from.left, from.right, to.left, to.right);
      break;
  }
}

}  // namespace

ZControlPlaces::Place ZControlPlaces::PlaceOf(ZCONTROL* control) {
  ZBaseGeom* node = control->GetNode();
  if (!node) return {0.0f, 0.0f, 0.0f};
  ZCHAROBJ* text = NormalText(node);
  if (!text) {
    const ZVec3 at = PlaceInSystem(node);
    return {at.x, at.x, at.y};
  }
  const char* shown = text->GetText();
  const char* lineEnd = strchr(shown, '\n');
  const u32 firstLine = lineEnd ? u32(lineEnd - shown) : u32(strlen(shown));
  const ZVec3 at = PlaceInSystem(text->GetNode());
  return {at.x, at.x + float(text->GetTextWidth(firstLine)), at.y};
}

ZCONTROL* ZControlPlaces::NearestToward(const Place& from, int direction, ZCONTROL* const* controls,
                                        int count) {
  ZCONTROL* best = nullptr;
  float bestScore = 0.0f;
  for (int i = 0; i < count; ++i) {
    if (!controls[i]) continue;
    float ahead = 0.0f, side = 0.0f;
    Split(from, PlaceOf(controls[i]), direction, &ahead, &side);
    if (ahead < 1.0f || side > 2.0f * ahead) continue;
    const float score = ahead + 2.0f * side;
    if (!best || score < bestScore) best = controls[i], bestScore = score;
  }
  return best;
}

void ZControlPlaces::LinkByPlace(ZCONTROL* const* controls, int count) {
  for (int i = 0; i < count; ++i) {
    ZCONTROL* control = controls[i];
    if (!control) continue;
    const Place from = PlaceOf(control);
    for (int direction = ZCONTROL::NEIGHBOUR_LEFT; direction <= ZCONTROL::NEIGHBOUR_DOWN; ++direction)
      control->SetNeighbour(NearestToward(from, direction, controls, count), direction);
  }
}
