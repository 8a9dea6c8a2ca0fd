// A screen-space layer of rain or snow streaks: it scrolls with the wind (plus random gusts) and
// with the camera's motion, rolls with the wind or the camera, and fades out when the camera is
// under cover of the grid's sheltered cells or looks steeply up or down.
#pragma once

#include <vector>

#include "engine/geomsbase/zcubegrid.h"
#include "engine/geomsbase/zweatherbatch.h"

class ZCAMERA;
class ZViewDrawContext;

class ZCameraOverlay : public ZCubeGrid {
 public:
  static constexpr u32 TypeId = 0x2000FA;
  static constexpr float ReferenceDistance = 1000.0f;
  static constexpr int MaxSubDivisions = 256;
  static const char PropertyTemplate[];

  ZCameraOverlay(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCubeGrid(info, name, node) {}

  void PostLoad() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void PreInit() override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // One frame of the layer for the camera, frameSeconds long; false when nothing was sent (weather
  // off, or the camera's view ray lost the reference plane twice).
  bool DrawOverlay(ZViewDrawContext* context, ZCAMERA* camera, float frameSeconds);
  // 0 in the open, 1 under cover, for a point and forward direction in the grid's frame.
  float GetShelterFactor(const ZVec3& localPos, const ZVec3& localForward) const;
  // 0 (no fade) to 1 (gone) for the camera's forward direction.
  float PitchFade(const ZVec3& forward) const;

  const std::vector<ZOverlayCell>& Cells() const { return m_overlayCells; }
  const ZOverlayBatch& Batch() const { return m_batch; }
  u32 GetStreakColour() const { return m_colour; }

 private:
  bool TrackCamera(const ZMat3& mat, const ZVec3& pos, const ZVec3& wind, float step, ZVec3* motion);
  void UpdateRoll(const ZMat3& mat, const ZVec3& wind);
  void Rotate(float* x, float* y) const;
  void FillCells(ZCAMERA* camera, float aspect, float sx, float sy);

  bool m_lockUp = true;
  ZVec3 m_windSpeed = {0.0f, 10.0f, 0.0f};
  float m_pixelSize = 1.0f;
  float m_rollWindAlign = 0.5f;
  s32 m_subDivisions[2] = {1, 1};
  float m_fadeUp[2] = {40.0f * 0.017453292f, 90.0f * 0.017453292f};
  float m_fadeDown[2] = {80.0f * 0.017453292f, 90.0f * 0.017453292f};
  u32 m_spritesPrim = 0;

  ZMat3 m_refMat = {};
  ZVec3 m_refPos = {};
  // The texture the layer's primitive repeats (1 x 1 while it names none).
  float m_textureWidth = 1.0f;
  float m_textureHeight = 1.0f;
  ZVec3 m_gust = {};
  float m_textureOffset[2] = {};
  float m_roll[2] = {0.0f, 1.0f};
  u32 m_colour = 0xFFFFFFFF;
  std::vector<ZOverlayCell> m_overlayCells;
  ZOverlayBatch m_batch;
};
