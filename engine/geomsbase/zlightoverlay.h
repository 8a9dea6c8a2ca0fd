// The light overlay (lens flare): a standard object placed at a bright light. While the camera looks
// towards it, it draws up to six flare sprites along the line from the light's screen position to
// the screen centre, faded by how far the light lies off the view axis and by how much of it is
// hidden behind scenery. It draws itself through the view's draw context (CustomDraw) and tells the
// camera how strongly it shines (ZCAMERA::SetFlareAlpha).
//
// Each flare of non-zero size has a source record that the drawing core reads for its primitive
// instance: its size and its colour (alpha in the top byte) are written there every frame. The
// records belong to the overlay: made anew by each reset and load, freed with the old ones.
#pragma once

#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;

enum : u32 { GEOMTYPE_ZLIGHTOVERLAY = 0x2000CB };

class ZLightOverlay : public ZSTDOBJ {
 public:
  static constexpr int FlareCount = 6;
  // Words of the property array read into FeedBack and the flares.
  static constexpr int FlareWords = 1 + 3 * FlareCount;
  // Nearest depth at which flares are drawn, and the depth at which they are placed.
  static constexpr float NearestDepth = 6.0f;
  // The older drawing path's depth.
  static constexpr float OlderPathDepth = 5.0f;
  static constexpr u32 White = 0xFFFFFF;

  struct Flare {
    u32 primitive;  // offset in the renderer module's primitive buffer; 0: none
    float depth;    // 0 at the light, 1 at the screen centre
    float size;
  };
  // What the drawing core reads of a flare: a holder whose first word is 1, and the inner record.
  struct SourceRecord {
    u32 words[6];  // [3]: size, [5]: colour
  };
  struct SourceHolder {
    u32 tag;
    SourceRecord* record;
  };

  // The flares of the property template: depths 0, 0.2, ... 1 and size 1.
  ZLightOverlay(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Frees the feedback record and the flare sources.
  ~ZLightOverlay() override;

  // A cube of half-size Radius around the origin.
  bool GetBounds() override;
  // The geom's state, then the flare sources anew.
  bool Load(ZLoadGame* reader) override;
  // The older drawing path: the sources of the flares at the light's place in the camera drawing
  // the overlay; the view's hooks it calls draw nothing.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  bool HasCustomDraw() override { return true; }
  // Adds the flares for the camera; never asks for primitives of its own.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  // The standard object's reset, then the flare sources anew.
  void PreInit() override;
  void ReadProperties(DBLK* block) override;
  // Copying an overlay is a condition that must not happen; when the hook returns, the flares and
  // the fade values are copied (not NrCheckLines).
  void CopyFrom(ZGEOM* other) override;

  // 0 to 255 for a light at the camera-space point: full strength up to HotSpot, none past FallOff.
  u8 DistanceFade(ZCAMERA* camera, const ZVec3& point);
  // The flare colour for the fade: the alpha lowered by the share of the ring of test segments
  // around the light that scenery hides; alpha 0 when the line to the light itself is blocked.
  u32 OcclusionColour(ZCAMERA* camera, const ZVec3& point, u8 fade);

  s32 GetNrCheckLines() const { return m_nrCheckLines; }
  float GetRadius() const { return m_radius; }
  float GetHotSpot() const { return m_hotSpot; }
  float GetFallOff() const { return m_fallOff; }
  u32 GetFeedBack() const { return m_feedBack; }
  const Flare& GetFlare(int i) const { return m_flares[i]; }
  const SourceHolder* GetFlareSource(int i) const { return m_sources[i]; }
  void SetFlare(int i, const Flare& flare) { m_flares[i] = flare; }
  void SetFadeValues(float radius, float hotSpot, float fallOff) {
    m_radius = radius;
    m_hotSpot = hotSpot;
    m_fallOff = fallOff;
  }
  void SetNrCheckLines(s32 count) { m_nrCheckLines = count; }
  // Makes the feedback record and the flare sources anew, freeing the ones before.
  void MakeFlareSources();

 private:
  struct FeedBackHolder;
  void FreeFlareSources();
  // The camera-space place of the flare's point on the screen at the depth.
  static ZVec3 ScreenPointAt(ZCAMERA* camera, float x, float y, float depth);
  // Writes size and colour into each flare's source; the visit gets each drawn flare with its point
  // at the depth in camera space.
  template <class Visit>
  void UpdateSources(ZCAMERA* camera, const ZVec3& screen, u32 colour, float depth, Visit visit);
  // Whether the segment hits anything but the overlay's own node.
  bool Blocked(const ZVec3& start, const ZVec3& delta, s32 surfaceKind, bool staticGeoms);

  s32 m_nrCheckLines = 8;
  float m_radius = 100.0f;
  float m_fallOff = 1.0f;
  float m_hotSpot = 0.5f;
  u32 m_feedBack = 0;
  Flare m_flares[FlareCount] = {};
  SourceHolder* m_sources[FlareCount] = {};
  FeedBackHolder* m_feedBackRecord = nullptr;
};
