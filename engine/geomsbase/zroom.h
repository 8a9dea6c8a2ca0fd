// The room: the tree group that stands for one room of the level. The drawing core asks it for the
// nodes to draw and the lights inside; gates (ZGATE children) connect rooms; dynamic nodes whose
// room lists name the room are its inner nodes.
//
// What the drawing core reads of a room:
// - its member lists (engine/enginedata/zmemberchunk.h), kept by the scene nodes' room code
//   (engine/enginedata/zbasegeomrooms.cpp): the static list and the second static list hold the
//   static nodes of the room as runs of pool neighbours (CollectPairsA and CollectPairsB give the
//   runs as node pairs), the dynamic list holds the moving nodes that stand in the room and the nodes
//   below them (CollectDrawGeoms and CollectVisibleNodes give them node by node);
// - its portal table, built at every scene load (ZEngineDataBase::BuildRoomPortals): one record per
//   gate of the room that has a twin, the opening's four corners in the room's own frame and the
//   room on the other side; the records of one neighbour lie together.
#pragma once

#include "engine/geomsbase/ztreegroup.h"

// Room flag bits.
enum : u32 { ROOMFLAG_4 = 0x4 };

class SMALLREFTAB;
class ZROOM;
struct ZMemberChunk;

// One opening of a room into a neighbour room: the quadrilateral in the room's frame, pushed 0.1
// units off the gate's plane into the room, its winding opposite to the neighbour's record of the
// same opening.
struct ZRoomPortal {
  ZVec3 corners[4];
  ZROOM* neighbour;
};

class ZROOM : public ZTreeGroup {
 public:
  static constexpr int LightGroupStack = 256;

  ZROOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZROOM() override;

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Rooms neither refile their tree at initialisation nor start a script.
  void PreInit() override {}
  void PostInit() override {}
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  // A gate child also joins or leaves the gate table.
  void AddChild(ZBaseGeom* child, bool atFront = false, bool notifyEditor = true) override;
  void RemoveChild(ZBaseGeom* child, bool quiet) override;
  void AddChildGeom(ZGEOM* geom, bool atFront, bool notifyEditor) override;

  // Stored with its first and third bytes exchanged.
  virtual void SetColour(u32 colour);
  virtual void SetLinkNode(ZBaseGeom* node);
  virtual u32 GetFirstMessage() { return m_firstMessage; }
  virtual void SetRoomValue(u32 value) { m_roomValue = value; }
  virtual u32 GetRoomValue() { return m_roomValue; }
  virtual void RemoveGate(u32 ref);
  virtual void AddGate(u32 ref);
  // Retired: rooms of dynamic objects come from their room lists.
  virtual int CalcBestRoom(uword a, uword b, uword c, uword d);
  virtual bool AddInnerNode(ZBaseGeom* node);
  virtual void RemoveInnerNode(ZBaseGeom* node);
  // The nodes of the draw list not marked out of the room draw lists; logs when the output is full.
  virtual ZBaseGeom** CollectDrawGeoms(ZBaseGeom** out, ZBaseGeom** end);
  virtual ZBaseGeom** CollectVisibleNodes(ZBaseGeom** out, ZBaseGeom** end);
  virtual u32 ModifyRoomFlags(u32 set, u32 clear);
  virtual u32 GetRoomFlags() { return m_roomFlags; }
  virtual ZBaseGeom** CollectInnerLights(ZBaseGeom** out, ZBaseGeom** end);
  // The runs of the static list (A) and of the second static list (B) as (first, last) node pairs,
  // while two words still fit before end.
  virtual uword* CollectPairsA(uword* out, uword* end) { return CollectRuns(StaticList, out, end); }
  virtual uword* CollectPairsB(uword* out, uword* end) { return CollectRuns(SecondStaticList, out, end); }
  // The lights of the room's light list and of the light-holding groups its node ranges name.
  virtual uword* CollectRoomLights(uword* out, uword* end);
  virtual bool HasRoomFlag4() { return (m_roomFlags & ROOMFLAG_4) != 0; }
  // The scene's root room: switched on as the current room when the scene load makes it, and told
  // when the scene has object collision data and when the scene's collision data is attached.
  virtual void ActivateRoom(bool on) { m_active = on ? 1 : 0; }
  virtual void NoteObjectCollision() { m_objectCollision = 1; }
  virtual void NoteCollisionAttached() { m_collisionAttached = 1; }
  bool IsRoomActive() const { return m_active != 0; }
  bool HasObjectCollision() const { return m_objectCollision != 0; }
  bool IsCollisionAttached() const { return m_collisionAttached != 0; }

  u32 GetColour() const { return m_colour; }
  u32 GetSecondMessage() const { return m_secondMessage; }
  u32 GetLinkRef() const { return m_linkRef; }
  REFTAB* GetGateTable() const { return m_gateTable; }
  SMALLREFTAB* GetInnerTable() const { return m_innerTable; }
  // The environment light that gives the room its ambient light and fog: the one nearest above the
  // room (ListUserComputed::FindEnvironment); null when the scene has none.
  virtual ZGEOM* GetEnvironment();
  // The room's environment lights the geoms drawn in it: its colours give their ambient light.
  ZBaseGeom* GetLightGroupNode() override;

  // Sound: the room's reverb reference (a sound bank offset of a room object; 0 none) and its index
  // in the scene's sound graph (-1 until the graph binds it).
  u32 GetReverbReference() const { return m_reverbReference; }
  void SetReverbReference(u32 reference) { m_reverbReference = reference; }
  s32 GetSoundGraphIndex() const { return m_soundGraphIndex; }
  void SetSoundGraphIndex(s32 index) { m_soundGraphIndex = index; }

  // The member lists, each held by its first chunk (null: empty). Only the scene nodes' room code
  // replaces them, through the GeomBuffer's list operations.
  enum MemberList { StaticList, SecondStaticList, DynamicList, MemberListCount };
  ZMemberChunk* GetMemberList(MemberList which) const { return m_memberLists[which]; }
  void SetMemberList(MemberList which, ZMemberChunk* first) { m_memberLists[which] = first; }

  // The portal table: portal count records, owned by the room (null without any).
  u32 GetPortalCount() const { return m_portalCount; }
  const ZRoomPortal* GetPortals() const { return m_portals; }
  ZRoomPortal* GetPortals() { return m_portals; }
  // Takes the records (an array of count, from EngineAlloc), freeing the ones before.
  void SetPortals(ZRoomPortal* portals, u32 count);
  // The data block shared between copies, and the word that goes with it.
  void SetSharedBlock(void* block, u32 word);
  void* GetSharedBlock() const { return m_sharedBlock; }

 private:
  // Every node of the dynamic list's runs, in order, until the step answers false.
  template <class Step>
  void WalkDrawList(Step step);
  uword* CollectRuns(MemberList which, uword* out, uword* end);
  void ClearGateFlagUpwards();
  void FreeMemberLists();

  [[maybe_unused]] u32 m_words[3] = {};
  u32 m_blockWord = 0;
  void* m_sharedBlock = nullptr;
  u32 m_secondMessage = 0xFFFFFFFF;
  u32 m_firstMessage = 0;
  [[maybe_unused]] u32 m_furtherWord = 0;
  u32 m_colour = 0;
  REFTAB* m_gateTable = nullptr;
  SMALLREFTAB* m_innerTable = nullptr;
  u32 m_roomFlags = 0;
  u32 m_roomValue = 0;
  ZMemberChunk* m_memberLists[MemberListCount] = {};
  ZRoomPortal* m_portals = nullptr;
  u32 m_portalCount = 0;
  u32 m_linkRef = 0;
  u32 m_reverbReference = 0;
  s32 m_soundGraphIndex = -1;
  u8 m_active = 0;
  u8 m_objectCollision = 0;
  u8 m_collisionAttached = 0;
};
