// The room: the tree group that stands for one room of the level. The drawing core asks it for the
// nodes to draw and the lights inside; gates (ZGATE children) connect rooms; dynamic nodes whose
// room lists name the room are its inner nodes. The lists the object store fills for the room (its
// draw list and two pair lists) are named by handles of the store.
#pragma once

#include "engine/geomsbase/ztreegroup.h"

// Room flag bits.
enum : u32 { ROOMFLAG_4 = 0x4 };

class SMALLREFTAB;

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
  virtual uword* CollectPairsA(uword* out, uword* end) { return CollectPairs(m_pairListA, out, end); }
  virtual uword* CollectPairsB(uword* out, uword* end) { return CollectPairs(m_pairListB, out, end); }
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
  // The store's lists of the room (handles of its word-pair lists).
  void SetDrawList(u32 list) { m_drawList = list; }
  void SetPairLists(u32 listA, u32 listB) {
    m_pairListA = listA;
    m_pairListB = listB;
  }
  // The data block shared between copies, and the word that goes with it.
  void SetSharedBlock(void* block, u32 word);
  void* GetSharedBlock() const { return m_sharedBlock; }

 private:
  // Every node of the draw list's ranges, in order, until the step answers false.
  template <class Step>
  void WalkDrawList(Step step);
  void ClearGateFlagUpwards();

  u32 m_words[3] = {};
  u32 m_blockWord = 0;
  void* m_sharedBlock = nullptr;
  u32 m_secondMessage = 0xFFFFFFFF;
  u32 m_firstMessage = 0;
  u32 m_furtherWord = 0;
  u32 m_colour = 0;
  REFTAB* m_gateTable = nullptr;
  SMALLREFTAB* m_innerTable = nullptr;
  u32 m_roomFlags = 0;
  u32 m_roomValue = 0;
  u32 m_pairListB = 0;
  u32 m_pairListA = 0;
  u32 m_drawList = 0;
  u32 m_linkRef = 0;
  u8 m_active = 0;
  u8 m_objectCollision = 0;
  u8 m_collisionAttached = 0;
};
