/*
 * Draws a scrolling texture layer 1000 units ahead of the camera and carries its state from frame
 * to frame. DrawOverlay updates the gust, derives the alpha from shelter and pitch, and has
 * TrackCamera measure how the view moved against the last drawn camera, kept in m_refMat and
 * m_refPos. That motion, projected and rolled, adds to m_textureOffset, from which FillCells
 * writes the cells. The cells must have been sized by PreInit, so DrawOverlay calls it when they
 * are empty.
 */
#include "engine/geomsbase/zcameraoverlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"

ZGEOM_CLASSINFO(ZCameraOverlay, "ZCubeGrid", ZCameraOverlay::TypeId, 0);

// ReadProperties takes the values in this same order, so a field added or moved here must change
// there too.
const char ZCameraOverlay::PropertyTemplate[] =
    "bool bLockup=true;float vWindSpeed[3]={0,10,0};float fPixelSize=1;float fRollWindAlign=0.5f;int "
    "vSubDivisions[2]={1,1};float vFadeAnglesUp[2]={40,90};float vFadeAnglesDown[2]={80,90};@int "
    "lSpritesPrim;";

namespace {

constexpr float DegreesToRadians = 0.017453292f;
constexpr float StepsPerSecond = 60.0f;
constexpr float GustDamping = 0.995f;
constexpr float ShelterRadius = 150.0f;
constexpr int ShelterTriangles = 8;
constexpr float HalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr u32 White = 0xFFFFFF;
constexpr float SpareDefault = 5.0f;

// The (x, y) part of v normalised; (0, 0) when it has none.
void Normal2(float x, float y, float* out) {
  float length = std::sqrt(x * x + y * y);
  out[0] = length > 0.0f ? x / length : 0.0f;
  out[1] = length > 0.0f ? y / length : 0.0f;
}

// v in the frame's axes, x along row 2, y along row 1, z along row 0.
ZVec3 InAxes(const ZMat3& mat, const ZVec3& v) { return mat.ParentToLocal(v); }

// Rises from 0 at range[0] to 1 at range[1]: 65 in a range of 40 to 90 gives 0.5. A range of zero
// width becomes a hard step and never reaches the division.
float Fade(float e, const float range[2]) {
  if (e <= range[0]) return 0.0f;
  if (e < range[1]) return (e - range[0]) / (range[1] - range[0]);
  return 1.0f;
}

}  // namespace

void ZCameraOverlay::ReadProperties(DBLK* block) {
  ZCubeGrid::ReadProperties(block);
  block->GetBools(&m_lockUp, 1);
  block->GetFloats(&m_windSpeed.x, 3);
  block->GetFloats(&m_pixelSize, 1);
  block->GetFloats(&m_rollWindAlign, 1);
  block->GetInts(m_subDivisions, 2);
  block->GetFloats(m_fadeUp, 2);
  block->GetFloats(m_fadeDown, 2);
  s32 primitive = 0;
  block->GetInts(&primitive, 1);
  m_spritesPrim = u32(primitive);
  block->NextGroup();
  // The cell array is allocated from these: no count below one, none without bound.
  for (s32& count : m_subDivisions) count = std::clamp(count, 1, MaxSubDivisions);
  // The properties are in degrees but PitchFade compares radians. CopyFrom copies the converted
  // values and must not convert them again.
  for (float* angle : {&m_fadeUp[0], &m_fadeUp[1], &m_fadeDown[0], &m_fadeDown[1]})
    *angle *= DegreesToRadians;
}

void ZCameraOverlay::CopyFrom(ZGEOM* other) {
  ZCubeGrid::CopyFrom(other);
  if (!other || other->GetTypeId() != TypeId) return;
  auto* source = static_cast<ZCameraOverlay*>(other);
  m_lockUp = source->m_lockUp;
  m_windSpeed = source->m_windSpeed;
  m_pixelSize = source->m_pixelSize;
  m_rollWindAlign = source->m_rollWindAlign;
  std::copy(source->m_subDivisions, source->m_subDivisions + 2, m_subDivisions);
  std::copy(source->m_fadeUp, source->m_fadeUp + 2, m_fadeUp);
  std::copy(source->m_fadeDown, source->m_fadeDown + 2, m_fadeDown);
  m_spritesPrim = source->m_spritesPrim;
}

void ZCameraOverlay::PostLoad() {
  ZCubeGrid::PostLoad();
  PreInit();
}

void ZCameraOverlay::PreInit() {
  ZCubeGrid::PreInit();
  // The layer repeats its primitive's texture: the texture's size in texels scales the coordinates.
  ZPrimControlBase* prims = GetRendererPrimControl();
  // Without a renderer, a primitive or a texture with both sizes set, the earlier size stays (1 x
  // 1 at first), so DrawOverlay never divides by zero.
  u32 primitive = GetNode() ? GetNode()->GetPrimitive() : 0;
  if (ZTextureEntry* texture = prims && primitive ? prims->GetMaterial(primitive) : nullptr) {
    if (texture->width && texture->height) {
      m_textureWidth = float(texture->width);
      m_textureHeight = float(texture->height);
    }
  }
  // These are starting values only: FillCells overwrites coordinates, extents and colours before
  // the cells are sent.
  ZOverlayCell cell = {};
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::copy(&corners[0][0], &corners[0][0] + 8, &cell.uv[0][0]);
  cell.extent[0] = cell.extent[1] = SpareDefault;
  std::fill(cell.colours, cell.colours + 4, 0xFFFFFFFFu);
  m_overlayCells.assign(size_t(m_subDivisions[0]) * size_t(m_subDivisions[1]), cell);
}

float ZCameraOverlay::GetShelterFactor(const ZVec3& localPos, const ZVec3& localForward) const {
  ZVec3 tris[ShelterTriangles][3];
  float inside = 0.0f;
  int count = m_cells.GatherExposedFaces(tris, ShelterTriangles, &inside, localPos, ShelterRadius);
  if (count == 0) return inside == 0.0f ? 1.0f : 0.0f;
  ZVec3 sum = {};
  float nearest = 1.0f;
  for (int i = 0; i < count; ++i) {
    const ZVec3 &a = tris[i][0], &b = tris[i][1], &c = tris[i][2];
    ZVec3 normal = Vec3Cross(b - a, c - a);
    float length = normal.Length();
    if (length > 0.0f) normal = normal * (1.0f / length);
    sum += normal;
    float distance = std::sqrt(PointTriangleDistSq(localPos, normal, a, b, c));
    // A face up to 50 units away counts as 0, one at 150 or more as 1; a distance of 100 gives
    // 0.5.
    nearest = std::min(nearest, std::max(0.0f, distance - 50.0f) * 0.01f);
  }
  float length = sum.Length();
  if (length > 0.0f) sum = sum * (1.0f / length);
  // The factor is 1 / 1.9: facing is 0 when the view direction agrees with the mean normal to 0.9
  // or better, and 1 when it is opposite. The larger of facing and nearest lowers the result, so 0
  // and 0.5 return 0.5.
  float facing = std::max(0.0f, (0.9f - Vec3Dot(sum, localForward)) * 0.5263158f);
  return 1.0f - std::max(facing, nearest);
}

float ZCameraOverlay::PitchFade(const ZVec3& forward) const {
  // The angle from straight up, so HalfPi - a is the height of the view above the horizon. The
  // clamp keeps acos defined when rounding pushes forward.y just past 1.
  float a = std::acos(std::clamp(forward.y, -1.0f, 1.0f));
  return a < HalfPi ? Fade(HalfPi - a, m_fadeUp) : Fade(a - HalfPi, m_fadeDown);
}

bool ZCameraOverlay::TrackCamera(const ZMat3& mat, const ZVec3& pos, const ZVec3& wind, float step,
                                 ZVec3* motion) {
  ZVec3 hit;
  // The plane stands ReferenceDistance in front of the reference camera. When the ray misses it,
  // as after a sharp turn, the reference moves to the current camera for one more try, and the
  // frame then carries wind but no camera motion.
  for (int attempt = 0;; ++attempt) {
    const ZVec3& normal = m_refMat.r[0];
    if (RayPlaneHit(normal, m_refPos + normal * ReferenceDistance, pos, mat.r[0], hit, true) != 0.0f) break;
    if (attempt == 1) {
      // The current camera's own ray must meet its own reference plane.
      SysCom->SetSource(ZSRC)->Printf("ERROR: %s: the view ray misses the reference plane", GetShownName());
      Z_FAIL("the view ray meets the reference plane");
      return false;
    }
    m_refMat = mat;
    m_refPos = pos;
  }
  // An unmoved camera in still air gives (0, 0, 1000) in the reference axes. Wind counts per 60th
  // of a second, hence the step.
  ZVec3 m = (hit - m_refPos) + wind * step;
  *motion = InAxes(m_refMat, m);
  return true;
}

// m_roll acts as (sine, cosine): the initial (0, 1) changes nothing, while (1, 0) turns (x, y)
// into (y, -x).
void ZCameraOverlay::Rotate(float* x, float* y) const {
  float rx = *x * m_roll[1] + *y * m_roll[0];
  float ry = *y * m_roll[1] - *x * m_roll[0];
  *x = rx;
  *y = ry;
}

void ZCameraOverlay::UpdateRoll(const ZMat3& mat, const ZVec3& wind) {
  float roll[2];
  if (m_lockUp) {
    ZVec3 n = wind;
    if (!n.IsZero()) n = n * (1.0f / n.Length());
    const ZVec3 up = {0.0f, 1.0f, 0.0f};
    // Blends from up to the wind's direction: an alignment of 0 gives up, 1 gives the wind. A
    // level camera with u pointing up gets the roll (0, 1).
    ZVec3 u = up + (n - up) * m_rollWindAlign;
    if (!u.IsZero()) u = u * (1.0f / u.Length());
    ZVec3 inCamera = InAxes(mat, u);
    Normal2(inCamera.x, inCamera.y, roll);
  } else {
    // The camera's turn since the reference frame is added to the roll. Without a turn, a is (1,
    // 0) and b is (0, 1), and the roll stays as it was.
    ZVec3 x = InAxes(m_refMat, mat.r[2]), y = InAxes(m_refMat, mat.r[1]);
    float a[2], b[2];
    Normal2(x.x, x.y, a);
    Normal2(y.x, y.y, b);
    Normal2(m_roll[0] * a[0] + m_roll[1] * a[1], m_roll[0] * b[0] + m_roll[1] * b[1], roll);
  }
  m_roll[0] = roll[0];
  m_roll[1] = roll[1];
}

void ZCameraOverlay::FillCells(ZCAMERA* camera, float aspect, float sx, float sy) {
  const float corners[4][2] = {
      {-0.5f, aspect / 2}, {0.5f, aspect / 2}, {0.5f, -aspect / 2}, {-0.5f, -aspect / 2}};
  float uv[4][2];
  for (int i = 0; i < 4; ++i) {
    // The screen is 1 wide and aspect high, so both axes share one unit. A window 640 wide with a
    // texture 64 wide has sx = 10; at pixel size 1, without roll or offset, x runs from -5 to 5,
    // ten repeats.
    float x = corners[i][0] / m_pixelSize, y = corners[i][1] / m_pixelSize;
    Rotate(&x, &y);
    uv[i][0] = (x + m_textureOffset[0]) * sx;
    uv[i][1] = (y + m_textureOffset[1]) * sy;
  }
  // Whole repeats of the texture are dropped so the coordinates stay small.
  float whole[2] = {std::trunc(uv[0][0]), std::trunc(uv[0][1])};
  for (auto& corner : uv) corner[0] -= whole[0], corner[1] -= whole[1];
  ZVec3 extent = {};
  camera->ScreenToView(&extent, {1.0f, -1.0f, ReferenceDistance});
  for (ZOverlayCell& cell : m_overlayCells) {
    std::copy(&uv[0][0], &uv[0][0] + 8, &cell.uv[0][0]);
    cell.extent[0] = extent.x;
    cell.extent[1] = extent.y;
    std::fill(cell.colours, cell.colours + 4, m_colour);
  }
}

bool ZCameraOverlay::DrawOverlay(ZViewDrawContext* context, ZCAMERA* camera, float frameSeconds) {
  if (!camera || !WeatherEnabled()) return false;
  if (m_overlayCells.empty()) PreInit();
  float step = StepsPerSecond * frameSeconds;
  ZVec3 gust;
  Vec3RandomUnit(gust);
  // The step is the frame's length in 60ths of a second, 3 for 0.05 seconds. It scales the random
  // push, while the damping applies once per call.
  m_gust = m_gust * GustDamping + gust * (step / 2.0f);
  ZVec3 wind = m_windSpeed + m_gust * step;

  ZMat3 mat;
  ZVec3 pos;
  camera->GetWorldMatPos(&mat, &pos);
  float shelter = GetShelterFactor(WorldToLocalPoint(pos), WorldToLocalDir(mat.r[0]));
  float fade = PitchFade(mat.r[0]);
  // Fade and shelter multiply: 0.5 for each leaves an alpha of 63.
  s32 alpha = std::clamp(s32(255.0f * (1.0f - fade) * (1.0f - shelter)), 0, 255);
  m_colour = u32(alpha) << 24 | White;

  ZVec3 motion;
  if (!TrackCamera(mat, pos, wind, step, &motion)) return false;
  UpdateRoll(mat, wind);
  // The reference may move to this camera only now, since TrackCamera and UpdateRoll both measure
  // against the previous one.
  m_refMat = mat;
  m_refPos = pos;

  ZRenderDraw* window = FirstRenderWindow();
  float width = float(window ? window->GetWidth() : ZRenderDraw::DefaultWidth);
  float height = float(window ? window->GetHeight() : ZRenderDraw::DefaultHeight);
  float aspect = height / width;
  ZVec3 q;
  camera->ProjectToScreen(&q, motion);
  // The motion gets the same aspect, pixel size and roll as the corners in FillCells, so the
  // offset can be added to them before the texture scale.
  q.y *= aspect;
  q = q * (1.0f / m_pixelSize);
  Rotate(&q.x, &q.y);
  m_textureOffset[0] += q.x;
  m_textureOffset[1] += q.y;
  FillCells(camera, aspect, width / m_textureWidth, height / m_textureHeight);

  m_batch.cellCount = s32(m_overlayCells.size());
  m_batch.columns = m_subDivisions[0];
  m_batch.rows = m_subDivisions[1];
  // Set anew for each batch, because the assign in PreInit may move the array.
  m_batch.cells = m_overlayCells.data();
  ZMat3 identity;
  identity.SetIdentity();
  if (context)
    context->AddPrimInst(m_spritesPrim, &m_batch, identity, {0.0f, 0.0f, ReferenceDistance}, 0, false);
  return true;
}

void ZCameraOverlay::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  // Without a sprites primitive the object draws as a plain cube grid.
  if (!m_spritesPrim) return ZCubeGrid::Draw(view, drawList, mat, pos);
  if (!view || view->GetCameraCount() == 0) return;
  // A geom that is no camera casts to null, which DrawOverlay answers with false. Without
  // SysInterface the step is 0: the wind stands still, but camera motion still scrolls the layer.
  DrawOverlay(view->GetDrawContext(), dynamic_cast<ZCAMERA*>(view->GetCameraGeom(0)),
              SysInterface ? SysInterface->GetFrameDuration() : 0.0f);
}
