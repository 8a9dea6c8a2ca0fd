// The routine on a camera list (ZLIST): keeps the list's cameras in a list sorted by priority,
// highest first, asking each camera for its priority every frame unless it was added with a fixed
// one. The main camera control shows the camera at the head.
//
// Messages (ids from the routine's parameters): add and remove a camera (data: its GeomRef); the
// priority query it sends each camera (data: a float preset to 0 that the camera sets); the list
// request (data: the asking camera's GeomRef), answered with the list reply sent to that camera
// (data: this routine); and "Camera_AddWithPrio" (data: a ZCameraPriorityRecord). Records go by
// address inside ZMsgRecord scopes (engine/geomsbase/zmsgrecord.h).
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ZLIST;

// The data of "Camera_AddWithPrio".
struct ZCameraPriorityRecord {
  u32 cameraRef;
  float priority;
};

class ZLIST_SortCameraControls : public ZRoutineBase {
 public:
  // One camera of the list.
  struct Entry {
    u32 cameraRef;
    float priority;
    Entry* prev;
    Entry* next;
    ZLIST_SortCameraControls* owner;
    u8 fixed;  // added with a priority: not asked each frame
  };
  // The priority of a camera that no longer exists.
  static constexpr float LostCameraPriority = -666.0f;
  // Entries asked per frame.
  static constexpr int PriorityPassLimit = 128;

  ZLIST_SortCameraControls() = default;
  ~ZLIST_SortCameraControls() override;

  // Seven message ids: add, remove, one not used, priority query, list request, list reply and a
  // seventh kept; then the owner list is named in the scene's values as "rActiveCameraList".
  void ReadProperties(DBREAD* reader) override;
  // An entry for each member of the owner list, in member order.
  void OnInit() override;
  void OnStart() override { AskPriorities(); }
  // The six stored message ids.
  void CopyFrom(ZEventBase* other) override;
  const char* GetName() override { return "SortCameraControls"; }
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void OnFrameUpdate() override { AskPriorities(); }
  int OnMessage(u16 message, uword data) override;
  void OnDeinit() override { FreeEntries(); }

  // A new entry at the tail.
  Entry* AppendEntry(u32 cameraRef, float priority, bool fixed);
  // Unlinks and frees the entry; a current entry hands over to its successor.
  void RemoveEntry(Entry* entry);
  // The first entry of the camera; null when none.
  Entry* FindEntry(u32 cameraRef);
  // Stores a changed priority and moves the entry behind the entries of higher or equal priority.
  void SetEntryPriority(Entry* entry, float priority);
  // Removes the camera from the owner list's members and its entry from the list.
  void RemoveCamera(u32 cameraRef);

  Entry* GetHead() const { return m_head; }
  Entry* GetTail() const { return m_tail; }
  Entry* GetCurrent() const { return m_current; }
  void SetCurrent(Entry* entry) { m_current = entry; }
  // The cameras of the list in order.
  std::vector<u32> GetCameraRefs() const;
  int GetCount() const;

 private:
  ZLIST* OwnerList() const;
  void AskPriorities();
  float AskPriority(u32 cameraRef);
  void MoveEntry(Entry* entry);
  void Unlink(Entry* entry);
  void InsertAfter(Entry* entry, Entry* after);
  bool Contains(const Entry* entry) const;
  void FreeEntries();
  void AddCamera(u32 cameraRef, float priority, bool fixed);

  Entry* m_head = nullptr;
  Entry* m_tail = nullptr;
  Entry* m_current = nullptr;
  u16 m_msgAdd = 0;
  u16 m_msgRemove = 0;
  u16 m_msgPriorityQuery = 0;
  u16 m_msgListRequest = 0;
  u16 m_msgListReply = 0;
  u16 m_msgSeventh = 0;
  u16 m_msgAddWithPriority = 0;
};
