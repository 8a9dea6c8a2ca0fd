// The gate: a flat quadrilateral standard object that marks an opening between two parts of a level.
// Level designers place one gate on each side of an opening. Once a scene has loaded, every gate
// links to the gates that face it across the opening (LinkGates, from its post-load hook), so that
// opening or closing one gate opens or closes the gates it links to. Links are symmetric: a gate
// that links to another makes it link back, and a gate that drops a link tells the other side.
//
// Two gates face each other when their normals are opposite (within 0.995), the other's first
// corner lies at most 7 units from this gate's plane, they have different parents, neither area is
// more than 64 times the other, and their outlines overlap by at least 5% of the smaller one.
//
// The scene's portal tables pair each gate with one twin (ZEngineDataBase::BuildRoomPortals): the
// twin, the pair's id and the twin-search switch are kept here for that build.
#pragma once

#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zvec3.h"

class REFTAB;
class ZROOM;

class ZGATE : public ZSTDOBJ {
 public:
  // The half thickness of the box in which LinkGates looks for facing gates, and of the thinner box
  // in which FindTwinGate looks and LinkGates marks nearby objects.
  static constexpr float LinkSearchThickness = 10.0f;
  static constexpr float TwinSearchThickness = 5.0f;
  // Collision kind of gates (standard objects answer 0).
  static constexpr int CollisionKind = 2;
  static constexpr u16 NoPair = 0xFFFF;

  ZGATE(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Deletes the link table; the twin forgets the gate.
  ~ZGATE() override;

  // Overrides -----------------------------------------------------------------------------------
  // The primitive's box, no half-size below 2^-13.
  bool GetBounds() override;
  // After the geom's state: open (8-bit), the gate value (32-bit).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the geom's: a double (dropped), GateFlag1, GateFlag2, GateFlag3, the twelve corner floats,
  // the gate value; the search thickness goes back to 10 and node flags 0x13 are cleared.
  void ReadProperties(DBLK* block) override;
  // The geom's copy, then the corners.
  void CopyFrom(ZGEOM* other) override;
  int GetCollisionKey() override { return CollisionKind; }
  // While the debug display is on: the two triangles of the corners at the transform, in colour 36
  // when the gate has a link, 52 when it has none.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // A loaded scene links its gates.
  void PostLoad() override;

  // Operations of its own ------------------------------------------------------------------------
  // The area of the corner polygon.
  virtual float GetArea();
  // While the twin search is on: the first gate (its search on too) that faces this one inside the
  // thinner search box; null when none.
  virtual ZGATE* FindTwinGate();
  // Rebuilds the links with the gates that face this one; gates no longer facing it are told.
  virtual void LinkGates();
  // Adds the GeomRef to the links (the table made on first use) unless it is there.
  virtual void AddLinkedGate(u32 ref);
  // Removes the GeomRef; the table goes when it empties.
  virtual void RemoveLinkedGate(u32 ref);
  // Closing and opening spread through the links; a gate already in that state stops the spread.
  virtual void Close();
  virtual void Open();
  // The GeomRefs of the linked gates; null while there are none.
  virtual REFTAB* GetLinkedGates() { return m_linkedGates; }
  virtual bool IsOpen() { return m_open != 0; }
  virtual void SetGateFlag2(bool value) { m_gateFlag2 = value; }
  virtual bool GetGateFlag2() { return m_gateFlag2 != 0; }
  virtual bool GetGateFlag1() { return m_gateFlag1 != 0; }
  // The four corners in the gate's frame.
  virtual const ZVec3* GetCorners() { return m_corners; }
  virtual void SetGateValue(s32 value) { m_gateValue = value; }

  // (c1 - c0) x (c2 - c0), normalised unless zero, in world space.
  ZVec3 GetWorldNormal();
  // The corners in world space.
  void GetWorldCorners(ZVec3 out[4]);
  // The middle of the corners, in the gate's frame.
  ZVec3 GetCentre() const;
  // The rooms of the gates this one links to, each once, at most capacity of them; answers how many.
  int GetJoinedRooms(ZROOM** rooms, int capacity);
  void SetCorners(const ZVec3 corners[4]);
  bool GetGateFlag3() const { return m_gateFlag3 != 0; }
  s32 GetGateValue() const { return m_gateValue; }
  bool WasClosed() const { return m_closedSince != 0; }
  // The exit of the scene's sound graph the gate stands for (-1 until the graph binds it).
  s32 GetExitIndex() const { return m_exitIndex; }
  void SetExitIndex(s32 index) { m_exitIndex = index; }

  // The portal build's pairing: the twin across the opening, the pair's id and the search switch.
  ZGATE* GetTwin() const { return m_twin; }
  void SetTwin(ZGATE* twin) { m_twin = twin; }
  u16 GetPairId() const { return m_pairId; }
  void SetPairId(u16 id) { m_pairId = id; }
  bool IsTwinSearchEnabled() const { return m_twinSearch != 0; }
  void EnableTwinSearch(bool on) { m_twinSearch = on ? 1 : 0; }

 private:
  // What the facing test needs of this gate, computed once per search.
  struct Outline;
  // The box in which gates are searched: the node's box with its thinnest side set to the thickness,
  // in the root group's frame.
  void SearchBox(float thickness, ZMat3* mat, ZVec3* centre, ZVec3* halfSize);
  // The geoms of the kind (with a node flag of the mask, 0: any) that meet the search box.
  int CollectInSearchBox(ZGEOM** out, int capacity, float thickness, int kind, u32 classMask);
  void MakeOutline(Outline* outline);
  bool Faces(ZGATE* other, const Outline& outline);
  void MarkNearbyObjects();

  ZVec3 m_corners[4] = {};
  REFTAB* m_linkedGates = nullptr;
  u8 m_open = 1;
  u8 m_closedSince = 0;
  u8 m_twinSearch = 0;
  u8 m_gateFlag1 = 1;
  u8 m_gateFlag2 = 1;
  u8 m_gateFlag3 = 0;
  s32 m_gateValue = -1;
  s32 m_exitIndex = -1;
  float m_searchThickness = LinkSearchThickness;
  ZGATE* m_twin = nullptr;
  u16 m_pairId = NoPair;
};
