// The level's game camera: the hall's camera, which the render window draws, carries the main
// camera control and the hero's follow camera. The control shows the camera of highest priority in
// the active camera list, whose sort routine keeps the list in order; the list holds the hall's
// camera alone, so the follow camera (which the hero names his own through the scene value
// "MainCamera") is what the player sees: it starts behind the hero, follows him and turns with the
// mouse through his aiming helper.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplescenerooms.h"

class SceneWriter;

class SampleLevelCamera {
 public:
  static constexpr const char* ListName = "ActiveCameras";

  // Adds the routines to the camera and the camera list to the scene.
  SampleLevelCamera(SceneWriter& scene, int camera);
  // Writes the camera's and the list's properties (the camera showing the sky); call it once the
  // scene holds every object.
  void Finish(SceneWriter& scene, const SampleRooms::CameraSky& sky = {}) const;

 private:
  int m_camera, m_list;
  // The list's messages: what the sort routine reads and the control asks with.
  u32 m_add, m_remove, m_quality, m_request, m_reply;
};
