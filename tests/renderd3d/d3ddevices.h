// Device objects for tests that draw through the Direct3D render window: the recording objects the
// renderer can be given instead of the OpenGL backend, reading back what a headless OpenGL frame
// shows, and the small bitmap font's texture in a window's texture manager.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingobject.h"

class ZRenderD3D;

// The recording objects made so far (the test holds a reference to each) and what sets up the next.
extern std::vector<d3d8::RecordingObject*> g_objects;
extern std::function<void(d3d8::RecordingObject*)> g_configure;

// The object factory of the recording backend: a new recording object, configured by g_configure and
// kept in g_objects.
d3d8::Object* MakeRecordingObject();
// Lets go of every recording object made and forgets the configuration.
void ReleaseRecordingObjects();
// What the window's device shows, row after row of 0xAARRGGBB (headless, the window sits at the
// corner); 0xDEADBEEF everywhere when the front buffer cannot be read.
std::vector<u32> ReadFrontBuffer(ZRenderD3D* d3d, int width, int height);
// The small bitmap font's texture (tools/scenewriter/fontwriter.h) under the id in the window's
// texture manager.
void LoadSmallFontTexture(ZRenderD3D* d3d, u32 id);
// The screen pixels (x, y), row after row, that the small font's letter lights when its glyph is drawn
// one texel a pixel with its top left corner at (left, top).
std::vector<std::pair<int, int>> SmallFontLetterPixels(u32 code, int left, int top);
