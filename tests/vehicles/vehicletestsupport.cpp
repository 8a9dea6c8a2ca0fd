/*
 * Builds a small scene that collision queries and wheel code can work on. Floor writes a
 * four-corner mesh with its own octree and notes a volume for it; AttachScene then hands the
 * finished buffers to the renderer and the collision object, so it has to come after the last
 * Floor. Cars are made separately, as groups whose wheel children are placed from their slot
 * names.
 */
#include "tests/vehicles/vehicletestsupport.h"

#include <string>

#include "engine/enginedata/zbasegeom.h"

namespace {

using R = ZPrimRecord;

constexpr u32 MeshFlags = 0x21;
constexpr u32 MovementFlag = 0x20;  // the node flag the scene's line query asks for
// The floor strip's four indices start after the block's strip count and length words.
constexpr u32 FloorPiece = 2 << ZStripRef::PositionShift | 4;
constexpr float FloorHalf = 2000.0f;

}  // namespace

VehicleTest::VehicleTest() {
  renderer.SetPrimControl(materials);
  system->InstallRenderer(&renderer);
  collision = static_cast<ZStripColiTreeCompiled*>(renderer.CreateCollisionObject());
  root->SetFlagB(true);
}

VehicleTest::~VehicleTest() {
  // The scene data and the renderer are members, destroyed after this body, so the collision
  // object and the system let go of them first.
  collision->ReleaseSceneData();
  system->InstallRenderer(nullptr);
}

ZGEOM* VehicleTest::Floor(float y, u32 material) {
  const std::vector<ZVec3> corners = {{-FloorHalf, 0, -FloorHalf},
                                      {FloorHalf, 0, -FloorHalf},
                                      {-FloorHalf, 0, FloorHalf},
                                      {FloorHalf, 0, FloorHalf}};
  u32 mesh = primWriter.Mesh(corners, {{0, 1, 2, 3}});
  primWriter.Set<u32>(mesh, R::MeshFlagsAt, MeshFlags);
  u32 octree = objects.Block({{FloorPiece, mesh, corners.front(), corners.back()}});
  // Mesh and octree refer to each other: the octree needs the mesh's place, so its own is written
  // into the mesh afterwards.
  primWriter.Set<u32>(mesh, R::OctreeAt, octree);
  ZGEOM* floor = Add(("Floor" + std::to_string(volumeSpecs.size())).c_str(), "ZSTDOBJ");
  floor->SetPos({0, y, 0});
  floor->GetNode()->SetPrimitive(mesh);
  floor->GetNode()->SetBox({0, 0, 0}, {FloorHalf, 1, FloorHalf});
  floor->GetNode()->ModifyFlags(MovementFlag, 0);
  materials->indices[mesh] = material;
  // The static query finds the floor through a volume of its own, tall enough for the moves the
  // tests make.
  volumeSpecs.push_back({Ref(floor), {0, y, 0}, {FloorHalf, 200, FloorHalf}});
  return floor;
}

void VehicleTest::AttachScene() {
  primWriter.Install(&renderer, primWriter.Size() + 0x100);
  objects.AttachTo(collision);
  volumes = VolumeOctreeBlock(volumeSpecs);
  // The bytes are kept in a member, as the collision object is given a pointer to them.
  collision->AttachVolumeOctree(volumes.data(), s32(volumes.size()));
}

ZGROUP* VehicleTest::Car(const std::vector<const char*>& slots, const WheelLayout& layout) {
  ZGROUP* car = AddGroup("Car");
  for (const char* slot : slots) AddWheel(car, slot, layout);
  return car;
}

ZGEOM* VehicleTest::AddWheel(ZGROUP* car, const char* slot, const WheelLayout& layout) {
  std::string name = std::string("Car_") + slot;
  bool front = name.find("Front") != std::string::npos;
  bool left = name.find("Left") != std::string::npos;
  bool second = name.find("_02") != std::string::npos;
  float z = front ? layout.front : -layout.back;
  // Second wheels stand 60 further out along the car.
  if (second) z += front ? 60.0f : -60.0f;
  // For example, BackLeft_02 stands at x = -80 and z = -110 - 60 = -170 with the default layout.
  ZVec3 place = {left ? -layout.x : layout.x, 0.0f, z};
  ZVec3 half = {10.0f, layout.radius, layout.radius};
  ZGEOM* wheel = front ? AddGroup(name.c_str(), car) : Add(name.c_str(), "ZSTDOBJ", car);
  wheel->SetPos(place);
  wheel->GetNode()->SetBox({0, 0, 0}, half);
  if (front) Add("Wheel", "ZSTDOBJ", wheel)->GetNode()->SetBox({0, 0, 0}, half);
  return wheel;
}
