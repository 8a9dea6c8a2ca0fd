// The free-flying preview camera of level building: the debug keys and the mouse fly the owner
// camera, 'Y' switches its camera flag 0x10000, and with cam_coli_enable a collision line along the
// view is tested and timed every frame. Speeds, the last mouse position and the key latch are shared
// by every preview camera of the process.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/zvec3.h"

class CConsoleCommandBool;
class CConsoleCommandFloat;
class ZCAMERA;

class ZCAMERA_PreviewCamera : public ZRoutineBase {
 public:
  static constexpr int ToggleKey = 89;  // 'Y'
  static constexpr u32 ToggledCameraFlag = 0x10000;
  static constexpr float DefaultLineLength = 1000.0f;
  // A line long enough to cross any scene, and no longer.
  static constexpr ZSettingRange LineLengthRange{0.0, 100000.0};
  static constexpr float MinSpeed = 0.01f;
  static constexpr float SlowerFactor = 0.8333333f;
  static constexpr float FasterFactor = 1.2f;
  static constexpr float MouseScale = 0.2f;
  // Keyboard steps are given per frame at 30 frames a second.
  static constexpr float FramesPerSecond = 30.0f;

  // Registers cam_coli_enable, cam_coli_len, cam_coli_check_static and cam_coli_check_dynamic.
  ZCAMERA_PreviewCamera();
  // Unregisters them.
  ~ZCAMERA_PreviewCamera() override;

  void OnInit() override {}
  void OnFrameUpdate() override;

  // The process-wide speeds and the mouse and key memory back to their start.
  static void ResetSharedState();
  static float GetMoveSpeed();
  static float GetTurnSpeed();

  bool LineTestEnabled() const { return m_lineEnabled != 0; }
  float GetLineLength() const { return m_lineLength; }
  bool ChecksDynamic() const { return m_checkDynamic != 0; }
  bool ChecksStatic() const { return m_checkStatic != 0; }

 private:
  void ToggleOnKey(ZCAMERA* camera);
  void Fly(ZCAMERA* camera);
  void TestLine(ZCAMERA* camera);

  std::unique_ptr<CConsoleCommandBool> m_enableCommand;
  std::unique_ptr<CConsoleCommandFloat> m_lengthCommand;
  std::unique_ptr<CConsoleCommandBool> m_staticCommand;
  std::unique_ptr<CConsoleCommandBool> m_dynamicCommand;
  u8 m_lineEnabled = 0;
  float m_lineLength = DefaultLineLength;
  u8 m_checkDynamic = 1;
  u8 m_checkStatic = 1;
};
