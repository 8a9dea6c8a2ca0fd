/*
 * Turns the light's world place into camera space at each draw, works out one shared strength for
 * the flares, and lays them out along the line to the screen centre. CustomDraw runs the path:
 * depth test, DistanceFade, OcclusionColour, then UpdateSources, which fills the source records
 * and hands each flare's place to a visit that adds the primitive instance. Draw takes the same
 * path at its own depth with a visit that does nothing. The source records must exist by then,
 * which PreInit and Load see to through MakeFlareSources; a flare without one is skipped.
 */
#include "engine/geomsbase/zlightoverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zmalloc.h"

// The class value 20000 is the overlay's alone among the class records.
ZGEOM_CLASSINFO(ZLightOverlay, "ZSTDOBJ", GEOMTYPE_ZLIGHTOVERLAY, 20000);

namespace {

constexpr float TwoPi = 6.2831855f;
// The ring of test points lies at this share of the radius around the light.
constexpr float RingShare = 0.1f;
// Segment tests: to the light through moving geoms, around it through static geoms.
constexpr int OcclusionKind = 0;
constexpr u32 OcclusionClassMask = 1;
constexpr s32 LightSurface = 2;
constexpr s32 RingSurface = 1;
constexpr u8 FlareDrawOrder = 1;
constexpr int SizeWord = 3;
constexpr int ColourWord = 5;
constexpr u32 GroupTreeCamera = 0x10000;
constexpr u32 SecondHookFlag = 0x08;

// No constructor runs, so T must be a plain record for which zeroed bytes are a valid start. The
// block goes back through EngineFree, not delete.
template <class T>
T* NewRecord() {
  void* block = EngineAlloc(sizeof(T));
  memset(block, 0, sizeof(T));
  return static_cast<T*>(block);
}

// The camera's world frame, and points between the world and the camera's space.
struct CameraFrame {
  // The camera must have a node: CustomDraw and Draw test for it before they build a frame.
  explicit CameraFrame(ZCAMERA* camera) { camera->GetNode()->GetWorldMatPos(&mat, &pos); }
  // The position is subtracted before the rotation here and added after it in ToWorld, so that
  // each undoes the other.
  ZVec3 ToCamera(const ZVec3& world) const { return mat.ParentToLocal(world - pos); }
  ZVec3 ToWorld(const ZVec3& local) const { return mat.LocalToParent(local) + pos; }
  ZMat3 mat;
  ZVec3 pos;
};

}  // namespace

struct ZLightOverlay::FeedBackHolder {
  u32 tag;
  u32* words;  // 17 words
};

ZLightOverlay::ZLightOverlay(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node) {
  // Primitive 0 means no instance is added for the flare until ReadProperties or SetFlare gives it
  // a primitive.
  for (int i = 0; i < FlareCount; ++i) m_flares[i] = {0, 0.2f * float(i), 1.0f};
}

ZLightOverlay::~ZLightOverlay() { FreeFlareSources(); }

// Flare sources -----------------------------------------------------------------------------------

void ZLightOverlay::FreeFlareSources() {
  // The words go before the holder, because the holder has the only pointer to them. Pointers are
  // cleared after the free, so a second call finds nothing left to release.
  if (m_feedBackRecord) {
    EngineFree(m_feedBackRecord->words);
    EngineFree(m_feedBackRecord);
    m_feedBackRecord = nullptr;
  }
  for (SourceHolder*& source : m_sources) {
    if (!source) continue;
    EngineFree(source->record);
    EngineFree(source);
    source = nullptr;
  }
}

void ZLightOverlay::MakeFlareSources() {
  // PreInit and Load may both run on one overlay; without this the records of the first call would
  // leak.
  FreeFlareSources();
  m_feedBackRecord = NewRecord<FeedBackHolder>();
  m_feedBackRecord->tag = 1;
  u32* words = m_feedBackRecord->words = static_cast<u32*>(EngineAlloc(17 * sizeof(u32)));
  // The thirteen floats fill words 0 to 12 and the loop below fills 13 to 16, so none of the 17
  // stays unset. The radius is baked in here: a later SetFadeValues reaches this record only when
  // the sources are made again.
  const float values[13] = {0, 0, 0, 0, 0, 1.0f, 0, 1.0f, 1.0f, 0, 1.0f, 2.0f * m_radius, 2.0f * m_radius};
  memcpy(words, values, sizeof values);
  for (int i = 13; i < 17; ++i) words[i] = 0xFFFFFFFFu;
  for (int i = 0; i < FlareCount; ++i) {
    // A flare of size 0 gets no source. If SetFlare gives it a size later, MakeFlareSources must
    // run again before it can appear.
    if (m_flares[i].size == 0.0f) continue;
    SourceHolder* source = m_sources[i] = NewRecord<SourceHolder>();
    source->tag = 1;
    source->record = NewRecord<SourceRecord>();
    source->record->words[ColourWord] = 0xFFFFFFFFu;
  }
}

// Overrides ---------------------------------------------------------------------------------------

bool ZLightOverlay::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  node->SetBoundCenter({0.0f, 0.0f, 0.0f});
  node->SetBoundSize({m_radius, m_radius, m_radius});
  node->SetBoundRadius(m_radius);
  return true;
}

bool ZLightOverlay::Load(ZLoadGame* reader) {
  ZSTDOBJ::Load(reader);
  // The records hold pointers into memory, so they are built afresh and not read from the save
  // game.
  MakeFlareSources();
  return true;
}

void ZLightOverlay::PreInit() {
  ZSTDOBJ::PreInit();
  MakeFlareSources();
}

void ZLightOverlay::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  // The count of check lines is optional: when the next entry is not a DBLK_LONG, m_nrCheckLines
  // keeps its value and the three floats follow at once.
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_nrCheckLines, 1);
  block->GetFloats(&m_radius, 1);
  block->GetFloats(&m_hotSpot, 1);
  block->GetFloats(&m_fallOff, 1);
  // The packed flare values are the group's last entry: the primitive offsets of FeedBack and the
  // flares with their depths and sizes, as words.
  block->SkipEntries(-1);
  s32 words[FlareWords] = {};
  block->GetInts(words, FlareWords);
  m_feedBack = u32(words[0]);
  static_assert(sizeof(Flare) == 12);
  // Depth and size arrive as the bit patterns of floats, so the words are copied raw and not
  // converted. Word 0 is the feedback offset, words 1 to 3 are flare 0 and words 16 to 18 are
  // flare 5; the assertion above holds Flare to that layout.
  memcpy(m_flares, words + 1, sizeof m_flares);
  block->NextGroup();
}

void ZLightOverlay::CopyFrom(ZGEOM* other) {
  Z_FAIL("a light overlay is never copied");
  ZGEOM::CopyFrom(other);
  if (!other || !other->IsKindOf(GEOMTYPE_ZLIGHTOVERLAY)) return;
  auto* overlay = static_cast<ZLightOverlay*>(other);
  m_feedBack = overlay->m_feedBack;
  memcpy(m_flares, overlay->m_flares, sizeof m_flares);
  SetFadeValues(overlay->m_radius, overlay->m_hotSpot, overlay->m_fallOff);
}

// Fade and occlusion ------------------------------------------------------------------------------

u8 ZLightOverlay::DistanceFade(ZCAMERA* camera, const ZVec3& point) {
  // The unit of distance is the smaller half extent of the screen at the light's depth, plus the
  // radius. With half extents 400 and 300 and radius 100 it is 400, so a light 300 off the axis
  // has r = 0.75.
  ZVec3 edge = ScreenPointAt(camera, 0.5f, -0.5f, point.z);
  float halfScreen = std::min(edge.x, edge.y) + m_radius;
  float r = std::sqrt(point.x * point.x + point.y * point.y) / halfScreen;
  if (r > m_fallOff) return 0;
  if (r < m_hotSpot) return 255;
  // Past both tests r lies between the two limits, and the strength falls in a straight line. With
  // hot spot 0.5 and fall-off 1.0, r = 0.75 gives 0.5 * 255, cut to 127.
  return u8((1.0f - (r - m_hotSpot) / (m_fallOff - m_hotSpot)) * 255.0f);
}

bool ZLightOverlay::Blocked(const ZVec3& start, const ZVec3& delta, s32 surfaceKind, bool staticGeoms) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  // Without a collision object nothing counts as hidden, and the flares keep the full strength of
  // their fade.
  if (!collision) return false;
  ZCollisionBoxHit hit;
  // The last two arguments are opposites, so one call tests either the static geoms or the moving
  // ones, not both.
  bool found = collision->CollideSegment(&hit, OcclusionKind, start, delta, OcclusionClassMask, surfaceKind,
                                         staticGeoms, !staticGeoms);
  return found && hit.node != GetNode();
}

u32 ZLightOverlay::OcclusionColour(ZCAMERA* camera, const ZVec3& point, u8 fade) {
  int lines = m_nrCheckLines;
  // Without check lines the fade alone decides, and the division by the count below is never
  // reached. A fade of 127 gives 0x7FFFFFFF.
  if (lines <= 0) return u32(fade) << 24 | White;
  CameraFrame frame(camera);
  ZMat3 lightMat;
  ZVec3 light;
  GetWorldMatPos(&lightMat, &light);
  (void)point;
  // White has an empty top byte, so this result means alpha 0.
  if (Blocked(frame.pos, light - frame.pos, LightSurface, false)) return White;
  int hidden = 0;
  // The ring lies in the plane of the camera's x and y axes, starting on the y axis. A radius of
  // 100 gives a ring of 10 units around the light.
  ZVec3 offset = {0.0f, RingShare * m_radius, 0.0f};
  const float step = TwoPi / float(lines), c = std::cos(step), s = std::sin(step);
  for (int i = 0; i < lines; ++i) {
    ZVec3 ringPoint = light + frame.mat.LocalToParent(offset);
    if (Blocked(frame.pos, ringPoint - frame.pos, RingSurface, true)) ++hidden;
    // Turns the offset by one step, 45 degrees for eight lines, reusing a single sine and cosine.
    // Both new components are computed from the old offset before it is overwritten.
    offset = {offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};
  }
  // With two of eight segments hidden and a fade of 200, the alpha is 0.75 * 200 = 150 and the
  // colour 0x96FFFFFF.
  return u32((1.0f - float(hidden) / float(lines)) * float(fade)) << 24 | White;
}

// Drawing -----------------------------------------------------------------------------------------

ZVec3 ZLightOverlay::ScreenPointAt(ZCAMERA* camera, float x, float y, float depth) {
  ZVec3 out = {0.0f, 0.0f, depth};
  camera->ScreenToView(&out, {x, y, depth});
  return out;
}

template <class Visit>
void ZLightOverlay::UpdateSources(ZCAMERA* camera, const ZVec3& screen, u32 colour, float depth,
                                  Visit visit) {
  for (int i = 0; i < FlareCount; ++i) {
    const Flare& flare = m_flares[i];
    SourceHolder* source = m_sources[i];
    if (flare.size == 0.0f || !source) continue;
    // The flare's size is given in screen units; its x extent at the drawing depth is the size in
    // camera space.
    float size = ScreenPointAt(camera, flare.size, -flare.size, depth).x;
    memcpy(&source->record->words[SizeWord], &size, sizeof size);
    source->record->words[ColourWord] = colour;
    // Depth 0.2 keeps 0.8 of the light's offset from the centre, so a light at screen x 0.3 puts
    // that flare at 0.24. Depth 1 gives 0, the centre itself.
    float along = 1.0f - flare.depth;
    visit(flare, source, ScreenPointAt(camera, screen.x * along, screen.y * along, depth));
  }
}

bool ZLightOverlay::CustomDraw(ZViewDrawContext* context, ZGEOM* cameraGeom) {
  auto* camera = dynamic_cast<ZCAMERA*>(cameraGeom);
  if (!context || !camera || !camera->GetNode() || !GetNode()) return false;
  CameraFrame frame(camera);
  ZMat3 mat;
  ZVec3 world;
  GetWorldMatPos(&mat, &world);
  ZVec3 point = frame.ToCamera(world);
  // Points behind the camera have a lower z still and stop here too, before they are projected.
  if (point.z < NearestDepth) return false;
  u8 fade = DistanceFade(camera, point);
  if (fade == 0) {
    // The camera is told even though nothing is drawn, so that it does not keep the strength of an
    // earlier frame. Leaving here also spares the segment tests.
    camera->SetFlareAlpha(0);
    return false;
  }
  ZVec3 screen;
  camera->ProjectToScreen(&screen, point);
  u32 colour = OcclusionColour(camera, point, fade);
  camera->SetFlareAlpha(u8(colour >> 24));
  if ((colour >> 24) == 0) return false;
  UpdateSources(
      camera, screen, colour, NearestDepth, [&](const Flare& flare, SourceHolder* source, ZVec3 at) {
        // The source has already been updated by now; without a primitive there is just no
        // instance to add.
        if (flare.primitive == 0) return;
        // The identity orientation in camera space is the camera's own in the world.
        context->AddPrimInst(flare.primitive, source, frame.mat, frame.ToWorld(at), FlareDrawOrder, false);
      });
  return false;
}

void ZLightOverlay::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  (void)drawList;
  ZBaseGeom* node = GetNode();
  auto* camera = view ? dynamic_cast<ZCAMERA*>(view->GetCameraGeom(0)) : nullptr;
  if (!node || !camera || !camera->GetNode()) return;
  if (camera->GetCameraFlags() & GroupTreeCamera) {
    view->DrawDebugBox(mat, {0.0f, 0.0f, 0.0f}, node->GetBoundSize());
    if (GetFlags() & SecondHookFlag) view->DrawDebugBox(mat, {0.0f, 0.0f, 0.0f}, node->GetBoundSize());
  }
  ZVec3 point = CameraFrame(camera).ToCamera(pos);
  if (point.z < OlderPathDepth) return;
  // A fade of 0 does not end this path as it does in CustomDraw: the sources are still written,
  // with alpha 0. The camera's flare alpha is not touched here.
  u8 fade = DistanceFade(camera, point);
  ZVec3 screen;
  camera->ProjectToScreen(&screen, point);
  u32 colour = OcclusionColour(camera, point, fade);
  // The sprite hook that would take each flare draws nothing in this system.
  UpdateSources(camera, screen, colour, OlderPathDepth, [](const Flare&, SourceHolder*, ZVec3) {});
}
