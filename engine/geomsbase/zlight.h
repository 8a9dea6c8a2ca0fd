// Lights: geoms whose node carries a light primitive of the renderer. The light's parameters
// (colour, multiplier, ranges, cone angles) live in the renderer's light record of that primitive;
// the light classes read and change them through the primitive control, give the node its box,
// switch the light on and off, tell the scene's light lists when something changed and draw debug
// shapes. ZLIGHT is the abstract base; omni, spot and square-spot lights use the record of their
// kind. The user light (engine/geomsbase/zuserlight.h) makes its primitive from its own properties;
// the gate lights (engine/geomsbase/zgatelight.h) let a master control a set of slave lights.
#pragma once

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/geomsbase/zgeom.h"

// Light flag bits.
enum : u32 {
  LIGHTFLAG_ON = 0x1,
  LIGHTFLAG_USER = 0x2,
  LIGHTFLAG_INBOUNDS = 0x4,  // counted in its group's bounds
  LIGHTFLAG_CHANGED = 0x8,   // the light lists are to re-evaluate the light (they clear it)
  LIGHTFLAG_DYNAMIC = 0x10,  // the light lists treat the light as a moving node
};

enum : u32 {
  GEOMTYPE_ZLIGHT = 0x80800004,
  GEOMTYPE_ZSPOTLIGHTSQUARE = 0x800020,
  GEOMTYPE_ZSPOTLIGHT = 0x800023,
  GEOMTYPE_ZOMNILIGHT = 0x800024,
  GEOMTYPE_ZUSERLIGHT = 0x8000e6,
  GEOMTYPE_ZGATELIGHTSQUARESPOT = 0x8000f2,
  GEOMTYPE_ZGATELIGHTMASTER = 0x8000f3,
  GEOMTYPE_ZGATELIGHTOMNI = 0x8000f5,
  GEOMTYPE_ZGATELIGHTSQUARESPOTMASTER = 0x8000f7,
  GEOMTYPE_ZGATELIGHTSPOTMASTER = 0x8000f8,
  GEOMTYPE_ZGATELIGHTSPOT = 0x8000f9,
};

class ZLIGHT : public ZGEOM {
 public:
  ZLIGHT(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // The nodes this light lit get their light lists again.
  ~ZLIGHT() override;

  // The box the primitive control gives the light's primitive; false without a primitive.
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void OnActiveChanged(bool active) override;
  int GetCollisionKey() override { return 1; }
  // Kept out of its group's bounds unless shown or marked so by its properties.
  bool IsExcludedFromBounds() override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  virtual void TurnOff();
  virtual void TurnOn();
  virtual void MakeDynamic() { m_lightFlags |= LIGHTFLAG_DYNAMIC; }
  virtual void SetChanged(bool on) { SetLightFlag(LIGHTFLAG_CHANGED, on); }
  virtual void SetUserFlag(bool on) { SetLightFlag(LIGHTFLAG_USER, on); }
  virtual bool IsChanged() { return (m_lightFlags & LIGHTFLAG_CHANGED) != 0; }
  virtual bool GetUserFlag() { return (m_lightFlags & LIGHTFLAG_USER) != 0; }
  virtual void SetMultiplier(float value) { (void)value; }
  // colour: 0x00RRGGBB
  virtual void SetColor(u32 colour) { (void)colour; }
  // A primitive shared with other nodes is replaced by a private copy, so that changes touch only
  // this light.
  virtual void MakePrimitiveUnique();
  // Sets the light's one value, where a class has one (the environment's intensity); nothing here.
  virtual void SetLightValue(float value) { (void)value; }

  u32 GetLightFlags() const { return m_lightFlags; }

 protected:
  void ChangeLightFlags(u32 set, u32 clear) { m_lightFlags = (m_lightFlags & ~clear) | set; }
  // The words of the kind out of the node's primitive; false without primitive control or light.
  bool ReadRecord(u32 kind, ZLightRecord* record);
  static bool WriteRecord(u32 primitive, u32 kind, const ZLightRecord& record);
  // Makes the primitive this light's own, then changes the record of the kind.
  template <class Edit>
  bool EditRecord(u32 kind, Edit edit);
  void SetRecordMultiplier(u32 kind, float value);
  void SetRecordColour(u32 kind, u32 colour);
  void SetRecordWord(u32 kind, float ZLightRecord::*word, float value);
  float GetRecordWord(u32 kind, float ZLightRecord::*word);
  // The box of a cone of the range and half-angle along +z.
  bool SetSpotBox(float farRange, float fallOff);
  // The debug shapes (only while the debug display is on).
  bool ShowsDebugShapes() const { return (GetFlags() & GEOMDEBUG_DRAW) != 0; }
  u32 DebugBit8() const { return GetFlags() & GEOMDEBUG_BIT8; }
  void DrawOmniShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos, float nearRange, float farRange);
  void DrawSpotShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos, const ZLightRecord& record);
  void DrawSquareSpotShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos, const ZLightRecord& record);

 private:
  void SetLightFlag(u32 flag, bool on) { on ? void(m_lightFlags |= flag) : void(m_lightFlags &= ~flag); }
  // Shown when the scene's light display is on.
  void FollowLightDisplay();

  u32 m_lightFlags = 0;
};

class ZOMNILIGHT : public ZLIGHT {
 public:
  using ZLIGHT::ZLIGHT;

  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void ReadProperties(DBLK* block) override;
  void SetMultiplier(float value) override { SetRecordMultiplier(LIGHTKIND_POINT, value); }
  void SetColor(u32 colour) override { SetRecordColour(LIGHTKIND_POINT, colour); }

  virtual void SetNearRange(float value) { SetRecordWord(LIGHTKIND_POINT, &ZLightRecord::nearRange, value); }
  virtual void SetFarRange(float value) { SetRecordWord(LIGHTKIND_POINT, &ZLightRecord::farRange, value); }
  virtual float GetNearRange() { return GetRecordWord(LIGHTKIND_POINT, &ZLightRecord::nearRange); }
  virtual float GetFarRange() { return GetRecordWord(LIGHTKIND_POINT, &ZLightRecord::farRange); }
};

class ZSPOTLIGHT : public ZLIGHT {
 public:
  using ZLIGHT::ZLIGHT;

  // The box of the cone: far range and fall-off angle.
  bool GetBounds() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void ReadProperties(DBLK* block) override;
  void SetMultiplier(float value) override { SetRecordMultiplier(LIGHTKIND_SPOT, value); }
  void SetColor(u32 colour) override { SetRecordColour(LIGHTKIND_SPOT, colour); }

  // Angles in radians.
  virtual float GetHotSpotAngle() { return GetRecordWord(LIGHTKIND_SPOT, &ZLightRecord::hotSpot); }
  virtual float GetFallOffAngle() { return GetRecordWord(LIGHTKIND_SPOT, &ZLightRecord::fallOff); }
  virtual float GetNearRange() { return GetRecordWord(LIGHTKIND_SPOT, &ZLightRecord::nearRange); }
  virtual float GetFarRange() { return GetRecordWord(LIGHTKIND_SPOT, &ZLightRecord::farRange); }
};

class ZSPOTLIGHTSQUARE : public ZLIGHT {
 public:
  using ZLIGHT::ZLIGHT;

  bool GetBounds() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void ReadProperties(DBLK* block) override;
  void SetMultiplier(float value) override { SetRecordMultiplier(LIGHTKIND_SPOTEX, value); }
  void SetColor(u32 colour) override { SetRecordColour(LIGHTKIND_SPOTEX, colour); }
};
