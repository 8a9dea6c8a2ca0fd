// The on-screen text layer of the news broadcast: badge, reporter name and description (the name
// group), three text lines, a frame, a banner and a scrolling ticker, laid out on the 640 x 480
// design grid within the TV area and localised from the section of the current movie cut. Texts
// switch at once on "SwitchDescription", "SwitchText" and "SetMovieCutID"; the name group and the
// text lines fade (alpha 0..254, 500 per second) on "Activate", "SwitchDescription" and "SwitchText".
// An object at alpha 0 is hidden.
//
// Every object is looked up by its GeomRef at each use; missing ones are skipped. Message values
// outside their ranges are ignored. Nothing is saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZCAMERA;

class TVOSDCamControl : public ZRoutineBase {
 public:
  static constexpr s32 FullAlpha = 254;
  static constexpr float AlphaPerSecond = 500.0f;
  static constexpr u32 LayerCameraFlags = 0x218000;
  static constexpr u32 LayerSetFlag = 0x400;
  static constexpr int TextLines = 3;
  static constexpr int MovieCuts = 8;
  static constexpr int Descriptions = 100;

  // The objects of the layer, in the order the properties name them.
  enum Object : int {
    Camera1,
    Set1,
    Camera2,
    Set2,
    Ticker,
    Description,
    Reporter,
    Badge,
    Frame,
    Banner,
    TextLine0,
    TextLine1,
    TextLine2,
    ObjectCount
  };

  // One fading group: the alpha it heads for and the one it shows.
  struct Fade {
    s32 target = 0;
    s32 current = 0;
  };

  // The thirteen GeomRefs, in the order of Object.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  // The text section of a movie cut id; null outside 0..7.
  static const char* SectionOf(s32 id);
  // The alpha after one step toward the target: at most the step, landing on the target.
  static s32 StepToward(s32 current, s32 target, s32 step);

  const char* GetSection() const { return m_section; }
  const Fade& GetNameFade() const { return m_names; }
  const Fade& GetLineFade() const { return m_lines; }

 private:
  ZGEOM* ObjectGeom(Object object) const;
  void SetupLayerCamera(Object camera, Object set);
  // Places the object (z 0) at the design scale, sets its text when one is given, hides it when asked.
  void Layout(Object object, float x, float y, float sx, float sy, const char* key, bool hidden);
  void SetText(Object object, const char* key);
  void SwitchDescription(s32 n);
  void SwitchText(s32 n);
  void SetMovieCut(s32 n);
  // One fade step of the group's objects.
  void StepGroup(Fade* fade, const Object* objects, int count, s32 step);

  u32 m_refs[ObjectCount] = {};
  const char* m_section = "MovieCuts/MC01A/";
  Fade m_names;
  Fade m_lines;
  u16 m_activate = 0;
  u16 m_switchDescription = 0;
  u16 m_switchText = 0;
  u16 m_setMovieCut = 0;
};
