// Sits on a camera: gathers the characters the scene tracks (the members of "TrackLinkObjects",
// nested lists opened, player characters left out), each with an in-view mark, and publishes its
// memory handle as "rViewNotifyClass" so that check boxes can hand it their blocks of world boxes,
// which it owns from then on. When it goes, every gathered character marked in view hears the
// out-of-view message.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ZLIST;

class ZCAMERA_ViewNotify : public ZRoutineBase {
 public:
  static constexpr const char* PublishedName = "rViewNotifyClass";

  // One tracked character: its GeomRef, its in-view mark and a spare word.
  struct Entry {
    u32 ref;
    u8 inView;
    u32 spare;
  };

  ZCAMERA_ViewNotify();
  ~ZCAMERA_ViewNotify() override;

  // The live routine of a published handle; null for a stale handle or any other block.
  static ZCAMERA_ViewNotify* FromHandle(REF handle);

  // The in-view and out-of-view message ids (16-bit each).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // An empty entry table, no check boxes; publishes the handle.
  void OnInit() override;
  // Gathers the tracked characters and takes over the check boxes registered so far.
  void OnStart() override;
  // The out-of-view message to the marked characters; frees the entries and every check box.
  void OnDeinit() override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Takes the block (engine memory) over.
  void AddCheckBox(u8* block);

  const std::vector<Entry>& GetEntries() const { return m_entries; }
  std::vector<Entry>& Entries() { return m_entries; }
  // The blocks taken over, and those registered but not taken over yet.
  const std::vector<u8*>& GetCheckBoxes() const { return m_checkBoxes; }
  const std::vector<u8*>& GetPendingCheckBoxes() const { return m_pending; }
  u16 GetInViewMessage() const { return m_msgInView; }
  u16 GetOutOfViewMessage() const { return m_msgOutOfView; }

 private:
  void Reset();
  void FreeCheckBoxes();
  // Adds the list's members depth first; a list met again is not opened twice.
  void Gather(ZLIST* list, std::vector<u32>* opened);

  u16 m_msgInView = 0;
  u16 m_msgOutOfView = 0;
  std::vector<Entry> m_entries;
  std::vector<u8*> m_pending;     // registered before the gathering took them over
  std::vector<u8*> m_checkBoxes;  // taken over; a check box that comes later joins them directly
  bool m_takenOver = false;
};
