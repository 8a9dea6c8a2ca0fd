#include "tools/samplescene/common/samplelevelcamera.h"

#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

SampleLevelCamera::SampleLevelCamera(SceneWriter& scene, int camera) : m_camera(camera) {
  scene[m_camera].routines = {{"MainCameraControl", 0.0f}, {"LWCamera1", 0.0f}};
  m_list = scene.Add(ListName, ZLIST::TypeId);
  scene[m_list].routines = {{"SortCameraControls", 0.0f}};
  // The names the cameras answer to; request and reply are the list's own.
  m_add = scene.AddMessage("Camera_Add");
  m_remove = scene.AddMessage("Camera_Remove");
  m_quality = scene.AddMessage("Camera_RequestQuality");
  m_request = scene.AddMessage("CameraList_Request");
  m_reply = scene.AddMessage("CameraList_Reply");
}

void SampleLevelCamera::Finish(SceneWriter& scene, const SampleRooms::CameraSky& sky) const {
  const u32 camera = scene.GeomRef(m_camera);
  const u32 list = scene.GeomRef(m_list);
  // The camera's own section, the control's (the list, its messages, no crosshair geom of its own:
  // the display draws the aim point), then the follow camera's, which reads nothing.
  scene[m_camera].properties = SceneWriter::Block([&](DBLKWriter& w) {
    SampleRooms::WriteCameraSection(w, SampleSceneNames::CameraNear, sky);
    w.WriteGroup();
    w.WriteGeomRef(list);
    for (u32 message : {u32(0), u32(0), m_request, m_reply}) w.WriteMsg(message);
    w.WriteGeomRef(0);
    w.WriteGroup();
  });
  // The list's members (the camera), then the sort routine's seven messages: add, remove, one not
  // used, the priority query, the request and the reply, and one more not used.
  scene[m_list].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, {camera});
    w.WriteGroup();
    for (u32 message : {m_add, m_remove, u32(0), m_quality, m_request, m_reply, u32(0)}) w.WriteMsg(message);
    w.WriteGroup();
  });
}
