// A piece of cloth (a flag, a banner, an awning, a curtain) as a scene object: its mesh block in the
// scene's primitive buffer (zclothmesh.h) gives the rest shape, the constraints and the slots; the
// simulation (zclothsim.h) makes it hang, flutter and drape; the slot hold (zclothslot.h) lets it run
// only while it is drawn and holds one of its block's slots. Each drawn frame it writes its positions
// into the chain of primitives of its slot, and the node's primitive draws them.
//
// Everything the cloth names in the scene (pin and attach boxes, collision nodes, the collision
// group, the player) is kept as a GeomRef and resolved at each use; a geom that is gone leaves its
// part out. The player is the parent of the scene's player object ("VanguardGround"), looked up at
// every use. A cloth whose block cannot be read logs it once and is never simulated.
//
// Each cloth keeps its own copy of the rest shape (with its own small random offsets) and its own
// pins: cloths that share a block never change each other's shape or pins.
#pragma once

#include <optional>
#include <vector>

#include "engine/geomsbase/zclothmesh.h"
#include "engine/geomsbase/zclothsim.h"
#include "engine/geomsbase/zclothslot.h"
#include "engine/geomsbase/zstdobj.h"

class ZCloth : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000F6;
  static constexpr u32 StdObjType = 0x200002;
  static constexpr float CapsuleRadius = 30.0f;
  static constexpr float DefaultGravity = 1500.0f;
  static constexpr float DefaultDamping = 0.01f;
  // Nearby geoms looked at per frame in collision mode 2.
  static constexpr int NearbyCapacity = 64;

  enum CollisionMode { CollideNone = 0, CollidePlayer = 1, CollideNearby = 2 };

  ZCloth(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // Gives its slot back, when the block is still there.
  ~ZCloth() override;

  // The primitive's box widened to (m, 4 m, m) with m its largest half size: room to hang and swing.
  bool GetBounds() override;
  // After the geom's own: player reference, player, collision group, attached count, box count, the
  // attached vertex indices (16 bits each).
  bool Save(ZSaveGame* writer) override;
  // The same back; false for a damaged record or more attached vertices than the mesh has.
  bool Load(ZLoadGame* reader) override;
  // The partial set-up, with what Load read.
  void PostLoad() override;
  bool HasCustomDraw() override { return true; }
  // The frame's simulation (see Setup for the state it starts from).
  void UpdateCustom() override;
  // Nothing of its own: the node's primitive draws the uploaded positions.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override {
    return (void)context, (void)camera, true;
  }
  void PreInit() override;
  // Slot count, iterations, wind mode, wind, collision mode, pin boxes, attach boxes, attach target,
  // collision boxes, stiffness, [gravity], [damping], mesh block offset; then the block is opened.
  void ReadProperties(DBLK* block) override;

  // Rest shape and masses, pins, constraint weights, no slot, empty accumulator; the full set-up
  // (a new scene) also gathers the attached vertices and finds the player and the collision group.
  void Setup(bool full);

  // The wind of mode 2 at the cloth's world position: the wind's horizontal part turned about the
  // vertical by |ClothNoise(position / 10000)| x 4 pi, the wind's own vertical part, all x 0.25.
  static ZVec3 NoiseTurnedWind(const ZVec3& wind, const ZVec3& worldPosition);

  // What the cloth holds, for its owner and the tests.
  const ZClothMesh& GetMesh() const { return m_mesh; }
  const ZClothSim& GetSim() const { return m_sim; }
  u32 GetSlotCount() const { return m_slotCount; }
  u32 GetIterations() const { return m_iterations; }
  // The slot held; -1 when none.
  int HeldSlot() { return m_hold ? m_hold->Held(m_mesh) : -1; }
  const std::vector<u16>& GetAttached() const { return m_attached; }
  u32 GetBoxCount() const { return m_boxCount; }
  const std::vector<ZClothBox>& GetBoxes() const { return m_boxes; }
  const std::vector<ZClothSim::Capsule>& GetCapsules() const { return m_capsules; }
  u32 GetPlayerRef() const { return m_playerRef; }
  u32 GetPlayer() const { return m_player; }
  u32 GetCollisionGroup() const { return m_collisionGroup; }
  u32 GetAttachTarget() const { return m_attachTarget; }
  const ZVec3& GetWind() const { return m_wind; }

 private:
  // Locates and checks the block; the first cloth to open it prepares it for its slot count.
  void OpenBlock();
  // The set-up's steps.
  void OffsetRestShape();
  // Pins the vertices inside a pin box; answers the vertices inside an attach box.
  std::vector<u16> ApplyBoxes();
  void FindPlayer();
  void FindCollisionGroup();
  // The standard-object children of the collision group other than the cloth.
  template <class Visit>
  void ForEachGroupBox(Visit visit);
  u32 CountBoxes();

  // A frame's steps.
  ZClothSlot::Frame FrameBase(const ZVec3& pos);
  ZVec3 LocalWind(const ZVec3& worldPosition);
  void CollectBoxes();
  void AddBox(ZBaseGeom* node);
  void Simulate(ZClothSlot::Frame frame, const ZMat3& mat, const ZVec3& pos);
  ZVec3 CentreMove();
  void CollectCapsules(const ZMat3& mat, const ZVec3& pos);
  void AddCapsule(ZGEOM* geom, const ZMat3& mat, const ZVec3& pos);
  // The held slot's positions into its chain of primitives, one batch per primitive.
  void Upload();
  void MarkLightingChanged();

  // Properties.
  u32 m_slotCount = 1;
  u32 m_iterations = 1;
  s32 m_collisionMode = CollideNone;
  s32 m_windMode = ZClothSim::WindNone;
  ZVec3 m_wind = {};
  float m_stiffness = 0.0f;
  float m_gravity = DefaultGravity;
  float m_damping = DefaultDamping;
  u32 m_blockOffset = 0;
  bool m_realTime = false;
  std::vector<u32> m_pinBoxes;     // until the set-up
  std::vector<u32> m_attachBoxes;  // until the set-up
  u32 m_attachTarget = 0;
  std::vector<u32> m_collisionNodes;

  // Set-up and saved state.
  std::vector<u16> m_attached;
  u32 m_playerRef = 0;  // the scene's player object
  u32 m_player = 0;     // its parent: the collision partner in mode 1
  u32 m_collisionGroup = 0;
  u32 m_boxCount = 0;

  // Simulation.
  ZClothMesh m_mesh;
  ZClothSim m_sim;
  std::optional<ZClothSlot> m_hold;
  std::vector<ZClothBox> m_boxes;
  std::vector<ZClothSim::Capsule> m_capsules;
  ZVec3 m_lastCentre = {};  // the world bound centre of the last simulated frame
  bool m_hasCentre = false;
};
