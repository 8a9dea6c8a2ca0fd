// A trigger box for a list of objects: on every timer tick it counts the watched objects whose
// bound centre lies in its geom (widened by 10 units on every side) and tells every receiver
// "CIB_Inside" when the box stops being empty and "CIB_Empty" when it becomes empty again; nothing
// in between. Each receiver gets the message directly (data 0, no sender).
//
// The two lists are list geoms handed over at set-up as memory handles. The routine keeps the
// handles and resolves each list to its GeomRef once, then looks the list up by GeomRef at every
// use; members that no longer resolve are skipped, and a list that is gone counts as empty.
//
// Saved state: the two lists' GeomRefs in the handles' places, the same two GeomRefs again, then the
// inside count (32 bits each). A handle does not outlive the run: loading resolves the GeomRefs and
// takes fresh handles of the lists.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLIST;

class CheckInsideBox : public ZRoutineBase {
 public:
  // Registers "CIB_Inside" and "CIB_Empty".
  CheckInsideBox();

  // The watched list's and the receiver list's memory handles (LONG each): both resolved, the count
  // back to 0 and the routine's own geom hidden.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnTimer() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The geom of the running scene at the block a memory handle names; null for anything else.
  static ZGEOM* SceneGeomOfHandle(REF handle);

  REF GetWatchedHandle() const { return m_hWatched; }
  REF GetReceiversHandle() const { return m_hReceivers; }
  u32 GetWatched() const { return m_watched; }
  u32 GetReceivers() const { return m_receivers; }
  s32 GetInsideCount() const { return m_insideCount; }

 private:
  // Watched objects inside the box now.
  s32 CountInside();
  // The message to every receiver, as the list held them when the pass began.
  void Tell(u16 message);
  // Takes the lists' GeomRefs and their handles.
  void SetLists(u32 watched, u32 receivers);

  REF m_hWatched = 0;
  REF m_hReceivers = 0;
  u32 m_watched = 0;    // GeomRef of the watched list
  u32 m_receivers = 0;  // GeomRef of the receiver list
  u16 m_msgInside = 0;
  u16 m_msgEmpty = 0;
  s32 m_insideCount = 0;
};
