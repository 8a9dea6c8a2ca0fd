// The records a view keeps of what it draws, next to the draw base's shared ones (zdrawentry.h).
// Each starts with the common ZDrawEntry header and points at the shared record it stands for; the
// view finds cameras, rooms, geoms, lights, primitives and textures by the draw id of what they
// stand for (primitive instances by none).
//
// Lifetime: made with the header {stamp 0, kind, flags 0x12, ring slot 0xFFFF}; active (in-use bit)
// while the view sees it in a frame (revived: taken out of the draw base's garbage ring, stamped);
// retired into that ring when no longer seen (stamped with the retire frame); revived when seen again
// before the garbage pass, else freed by it through the view's ReleaseEntry. The per-frame chains
// (a room's clip sets and geoms) are rebuilt every frame and mean nothing outside it.
#pragma once

#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zfrustumclassify.h"
#include "engine/zstdlib/zmat3.h"

class ZViewBase;

// One of the view's cameras: what it holds of the camera in the frame being drawn.
struct ZViewCamera : ZDrawEntry {
  ZViewCamera() : ZDrawEntry(DRAWKIND_CAMERA) {}

  // Copies the view's current camera and view transforms into the record.
  void Capture(const ZViewBase& view);

  ZCameraEntry* shared = nullptr;
  u16 id = 0;          // the draw id it is registered under
  ZMat3 viewMat = {};  // transpose of the camera rotation
  ZVec3 viewPos = {};  // minus the view rotation applied to the camera position
  ZMat3 cameraMat = {};
  ZVec3 cameraPos = {};
  u8 ordinal = 0;                  // 1..16: the camera's place in drawing order, bits 27-31 of its sort keys
  u32 clearedFrame = 0xFFFFFFFFu;  // the renderer's last frame that cleared its picture (none yet)
};

// One portal view volume of a room in the current frame: four planes through the camera position
// (outward normals, camera frame), chained to the room's next one. The classification reads the
// chain as it is.
using ZViewClipSet = ZPortalVolume;

struct ZViewGeom;

// A room the view reached in a frame.
struct ZViewRoom : ZDrawEntry {
  ZViewRoom() : ZDrawEntry(DRAWKIND_ROOM) {}

  ZRoomEntry* shared = nullptr;
  u32 seen = 0;                      // frame counter of the last frame that reached the room
  ZViewClipSet* clipSets = nullptr;  // this frame's portal volumes, newest first
  ZViewGeom* geoms = nullptr;        // geoms reached through the room this frame
  u16 clipSetCount = 0;              //
  ZViewCamera* camera = nullptr;     // the camera that added the room
  u16 id = 0;                        // the draw id it is registered under
  u32 chainGeneration = 0;           // counts the resets of the geom chain
  u32 traversal = 0;                 // the portal traversal that reached it last
  u8 visiting = 0;                   // on the path of the portal walk
};

struct ZViewPrimInst;

// A geom node the view draws.
struct ZViewGeom : ZDrawEntry {
  static constexpr u8 RebuildLod = 0x80;  // in lodMask: the instances are built again next frame

  ZViewGeom() : ZDrawEntry(DRAWKIND_GEOM) {}

  ZGeomEntry* shared = nullptr;
  ZMatPos* matrix = nullptr;  // own transform (draw-context geoms and own-matrix geoms), else null
  u32 seen = 0;               // frame counter of the last frame that saw it
  u8 lodMask = 0;             // 1 << level of detail, 0 before the first frame
  u8 distance = 0;            // distance from the camera scaled by the field of view, 0..255
  u8 drawOrder = 0;           // copied into its instances' sort keys
  ZViewGeom* next = nullptr;  // next geom of the room's chain this frame
  ZViewPrimInst* insts = nullptr;
  ZViewCamera* camera = nullptr;  // camera of the room that added it
  u16 id = 0;                     // the draw id it is registered under
  // The room chain it was last linked into, and that chain's generation: a geom joins a chain once.
  ZViewRoom* chainRoom = nullptr;
  u32 chainGeneration = 0;
};

struct ZViewLight : ZDrawEntry {
  ZViewLight() : ZDrawEntry(DRAWKIND_LIGHT) {}

  ZLightEntry* shared = nullptr;
  u32 seen = 0;
  u16 id = 0;  // the draw id it is registered under
};

// A primitive the view draws instances of.
struct ZViewPrim : ZDrawEntry {
  ZViewPrim() : ZDrawEntry(DRAWKIND_PRIM) {}

  ZPrimEntry* shared = nullptr;
  u32 useCount = 0;               // instances of this view that use it
  ZViewPrimInst* pool = nullptr;  // callback instances kept for reuse in the next frame
  u16 id = 0;                     // the draw id it is registered under
};

// One primitive instance a view draws; it sits in the view's sort table while active.
struct ZViewPrimInst : ZDrawEntry {
  static constexpr u16 NotSorted = 0xFFFF;

  ZViewPrimInst() : ZDrawEntry(DRAWKIND_PRIMINST) {}

  bool IsActive() const { return IsInUse(); }

  ZPrimInstEntry* shared = nullptr;
  ZMatPos* matrix = nullptr;          // callback instances' transform, else null
  u8 drawOrder = 0;                   // bits 19-26 of the sort key
  u16 sortIndex = NotSorted;          // index in the view's sort table
  ZViewGeom* geom = nullptr;          // the geom that owns it
  ZViewPrimInst* primLink = nullptr;  // next pooled instance of the same primitive
  // Next instance of the owner geom; for callback instances the caller's source pointer instead.
  union {
    ZViewPrimInst* geomLink = nullptr;
    const void* source;
  };
};

struct ZViewTexture : ZDrawEntry {
  ZViewTexture() : ZDrawEntry(DRAWKIND_TEXTURE) {}

  ZTextureDrawEntry* shared = nullptr;
  u32 useCount = 0;  // primitive records of this view that use it
  u16 id = 0;        // the draw id it is registered under
};
