// Box-shaped sound sources. SoundVolumetricSource fills a box (centred on where its source stood at
// init, along its axes) with sound: from the listener's place relative to the box it computes a level
// and a pan that fall off gently near the box and like a point source far off, and fades between
// the inside and the outside levels. A 3D sound is moved to the box's point nearest the listener
// (the box itself stays where it was), 2D sounds get the level and pan written. SoundVolume2D is
// the simple form: a linear volume ramp from the box centre to its faces.
//
// The record is looked up at every use; the updates of the volumetric source run at most about
// every 80 ms and write the last values in between.
#pragma once

#include "engine/eventsbase/zsoundroutine.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZSNDOBJ_SoundVolumetricSource : public ZSoundLevelRoutine {
 public:
  // The box, the levels and the fade as the properties give them, and what follows from them.
  struct Shape {
    ZVec3 half{};
    bool insideAudible = false;
    float insideFactor = 1.0f;   // the inside level, linear
    float refDistance = 100.0f;  // engine units
    float rolloff = 0.0f;
    float panScale = 0.0f;
    s32 extra1 = 0, extra2 = 0;
    float extra3 = 0.0f, extra4 = 0.0f;
    float fadeTime = 0.1f;
    float fadeStep = 0.0f;
    float maxDistance = 0.0f;
    float e1 = 0.0f, e2 = 0.0f;  // the largest half-extent and the largest of the other two
    float l1 = 0.0f, l2 = 0.0f;
    s32 fadeSteps = 0;
  };

  void ReadProperties(DBREAD* reader) override;
  // Keeps the box's placement and the sound type; silences the sound.
  void OnInit() override;
  void OnFrameUpdate() override;
  bool LoadState(ZLoadGame* reader) override;

  void FadeStepUpdate();
  // The level (linear) and pan (hundredths) of a listener outside the box at the distance d from the
  // nearest point, at the angle (radians) between its side axis and the direction from there.
  void LevelOutside(float d, float angle, float* volume, float* pan) const;
  // The side, pan and volume as debug text.
  void PrintStatus();

  const Shape& GetShape() const { return m_shape; }
  bool IsListenerInside() const { return m_side == Inside; }
  bool IsFading() const { return m_shape.fadeStep >= MinFadeStep; }

  static constexpr float MinFadeStep = 0.01f;

 private:
  enum Side : s32 { Unknown = -1, Outside = 0, Inside = 1 };

  void DeriveShape();
  void TakeBoxPlacement();
  // The listener's matrix and position in the box's frame; false without a listener.
  bool ListenerInBox(ZMat3* mat, ZVec3* pos);
  // Computes the side, volume, pan and nearest point of the listener.
  void Measure(const ZMat3& mat, const ZVec3& pos, ZVec3* nearest);
  void Settle(const ZVec3& nearest);

  Shape m_shape;
  ZMat3 m_boxMat{};
  ZVec3 m_boxPos{};
  Side m_side = Unknown;
  Side m_fadeSide = Unknown;
  float m_fadeStart = 0.0f;
  float m_fadeChange = 0.0f;
  s32 m_fadeStepCount = 0;
  ZTime m_lastUpdate = 0;
  float m_lastStep = 0.0f;
  s32 m_soundType = 0;
};

class ZSNDOBJ_SoundVolume2D : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD* reader) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void CopyFrom(ZEventBase* other) override;

  // The volume at a point of the owner's frame: the smallest per-axis ramp, 0 to 1.
  float VolumeAt(const ZVec3& local) const;
  const ZVec3& GetHalfExtents() const { return m_half; }

 private:
  ZVec3 m_half{};
};
