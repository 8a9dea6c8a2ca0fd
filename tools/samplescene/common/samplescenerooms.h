// What the sample scene and the sample level share to build their rooms: shells of textured quads
// with collision, the hidden quads and property blocks of the gates between rooms, lights and their
// property blocks, the camera's properties and the scene values its control reads, and the volumes
// through which the static query finds each room's solid objects.
//
// Rooms are 8 m square and 3 m high (a unit is a centimetre), set one behind the other along +z; a
// doorway in the middle of a wall joins two of them.
#pragma once

#include <vector>

#include "engine/geomsbase/zlight.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class DBLKWriter;
class ObjectCollisionWriter;
class PrimBufferWriter;
class SceneWriter;

namespace SampleRooms {

constexpr float HalfRoom = 400;
constexpr float RoomHeight = 300;
constexpr float DoorHalfWidth = 100;
constexpr float DoorHeight = 200;
// From one room's position to the next one's behind it.
constexpr float RoomPitch = 2 * HalfRoom;

// The matrix whose rows are the z, y and x axes given.
inline ZMat3 Axes(ZVec3 z, ZVec3 y, ZVec3 x) { return ZMat3{{z, y, x}}; }

// A room's shell: floor, ceiling and four walls facing in, the walls at +z (front) and -z (back)
// with a doorway where asked. The floor and the walls are two meshes chained; their strips go into
// the collision. Answers the floor's mesh, the head of the chain.
u32 WriteShell(PrimBufferWriter& prims, ObjectCollisionWriter& collision, bool doorAtFront, bool doorAtBack,
               u32 tint);
// The opening of a gate as a hidden quad: it gives the gate its box.
u32 WriteGateQuad(PrimBufferWriter& prims);

ZLightRecord SpotLight(u32 colour, float farRange, float fallOff, float hotSpot);
// The environment's light: a dim ambient colour and the fog's colour; answers its record.
u32 WriteAmbientLight(PrimBufferWriter& prims);

// What a camera shows beyond its objects: the background's colour (red, green, blue) and where the
// fog begins and where it hides everything, as fractions of the camera's far distance (6000). The
// defaults are the engine's own for a scene that names no fog: it begins 3900 units away, farther
// than any room of the sample scene and level lets the camera see.
struct CameraSky {
  s32 back[3] = {24, 28, 40};
  float fogBegin = 0.65f, fogFull = 0.95f;
};

// Property blocks, in the order the classes read them.
std::vector<u8> CameraProperties(float nearPlane);
// The camera's own section, for a block that goes on with its routines' sections; the camera draws
// in the render window of the number (0: in none, until something shows it).
void WriteCameraSection(DBLKWriter& w, float nearPlane, const CameraSky& sky = {}, s32 window = 1);
// inBounds: the light's box counts in its room's, so that the room's volume reaches as far as the
// light does.
std::vector<u8> LightProperties(bool environment, bool inBounds = true);
// A gate's corners turn so that its normal points into its own room: the room's portal is built
// from them and is looked through only from the side its normal faces. roomAtMinusZ: the gate's room
// lies at -z of it.
std::vector<u8> GateProperties(bool roomAtMinusZ);

// The two gates of the doorway between a room and the one behind it (its room positions' z are
// RoomPitch apart), both named name and solid.
void AddGatePair(SceneWriter& scene, const char* name, int front, int back, u32 frontQuad, u32 backQuad);

// The scene values the main camera's control sets the camera from (those the camera's own
// properties give it), and the main camera itself, whose view the hero takes as its own.
void SetCameraDefines(SceneWriter& scene, int camera, float nearPlane, const CameraSky& sky = {});
// An object the scene's values name besides the cameras: the value's name and the object's index.
struct SceneValueObject {
  const char* name;
  int index;
};
// The same for the cameras of a split screen, one a player: the second is "MainCamera2", and so on;
// then a value for each of the objects given.
void SetCameraDefines(SceneWriter& scene, const std::vector<int>& cameras, float nearPlane,
                      const CameraSky& sky = {}, const std::vector<SceneValueObject>& objects = {});

// Skinned items and lights reach each other only through light lists: every object named gets an
// empty list, which the engine's light gathering fills once the scene is up. The block keeps room
// for run-time lists (of lights made as the scene runs) and for overflow chunks, which hold what
// the lists gather.
struct LightListRoom {
  u32 runtimeLists = 16;
  u32 chunks = 32;
};
void GiveLightLists(SceneWriter& scene, const std::vector<int>& objects, LightListRoom room = {});

// The static query finds a room's solid objects through volumes: each object's volume is the box of
// its room, a little larger than the shell so that its floor lies inside.
struct SolidObject {
  int index;
  ZVec3 room;  // the room's position
};
std::vector<u8> SolidVolumes(const SceneWriter& scene, const std::vector<SolidObject>& solids);

// A box primitive's properties: its half size.
std::vector<u8> BoxProperties(ZVec3 half);

}  // namespace SampleRooms
