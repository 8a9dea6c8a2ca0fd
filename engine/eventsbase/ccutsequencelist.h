// The cut-sequence list ("ZLIST_CutSequenceList"): the routine on the top list geom of a cut scene
// that plays it. Its list's entries are the members (parts) of the sequence, each a list carrying
// its timing ("ZLIST_CutSequence") and the objects it uses. The list accepts start requests, keeps
// one cut scene at a time on the main camera (others wait in the shared 16:9 queue), counts frames
// at 25 a second from its start, starts and ends each member on its frames, runs its timed events,
// overrides the camera with the letterbox and locked controls, lets the player skip, tells the
// requester of the last frame and gives everything back at the end.
//
// Everything it borrows or copies is kept by GeomRef in two keyed tables and resolved at each use;
// events are kept by address only while they are registered (an event leaves the table when it goes).
// Members past the count read with the properties have no started or ended flag: they are left out.
//
// The sequence, the camera and the saved state: ccutsequencelist.cpp. The object bookkeeping (finding,
// copying, placing and giving back the objects of a member): ccutsequenceobjects.cpp.
#pragma once

#include <vector>

#include "engine/eventsbase/ccutsequencerecords.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class CCutSequenceEvent;
class REFTAB;
class ZGROUP;
class ZIKLNKOBJ;
class ZLIST;

class CCutSequenceList : public ZRoutineBase {
 public:
  // Words of an object-table record: word 0 is the key (the object's or the copy's GeomRef).
  enum : int { WordFlag = 1, WordCount = 2, WordSource = 3, WordRestore = 4, ObjectExtraWords = 4 };
  // Words of a queue record: word 0 is the waiting list geom.
  enum : int { QueueRequester = 1, QueueMessage = 2, QueueExtraWords = 2 };
  static constexpr const char* DestGroupName = "CutSeqDestGroup";
  static constexpr const char* QueueValueName = "16_9_Queue";
  static constexpr const char* ActionMapName = "CutSequenceActionMap";
  // The scene value the running sequences are listed in.
  static constexpr const char* RunningValueName = "rRunningCutScenes";
  // Frames a second of the sequence clock.
  static constexpr int FramesPerSecond = 25;

  CCutSequenceList();
  // Leaves the shared queue (deleting it when it is empty); a list deleted while it held the main
  // camera gives the render window's letterbox back.
  ~CCutSequenceList() override;

  // The flags, the position object and the optional view option and reserved value; registers the
  // messages; the member count is the list's at this time.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Declares the skip actions.
  void OnInit() override;
  // The length, the auto-start and the substitute list.
  void OnStart() override;
  // Releases the skip actions.
  void OnDeinit() override;
  void OnFrameUpdate() override;
  // Start, end, the destination position and the pause messages; always 0.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Pass 1 turns the saved event index back into the current event.
  void PostLoad(int pass) override;

  // True while a sequence holds the hero (it took the main camera and locked his controls): his keys
  // are the sequence's then, Escape the one that skips it.
  static bool HoldsTheHero();

  // Sequence ----------------------------------------------------------------------------------------
  // A start request from the requester (a GeomRef, 0 for none): starts, updates the requester of a
  // running sequence, or queues the list while another one holds the main camera.
  void RequestStart(u32 requester);
  // Restores the camera, gives every object back, clears the play state and tells the requester and
  // the list geom "CutSequence_End".
  void EndSequence();
  // Forces the camera (a camera or any geom standing for one) for the sequence.
  void SetCamera(ZGEOM* camera);
  // Gives the camera back when one is forced, then releases the first waiting list of the queue.
  void RestoreCamera();
  // Files the event by its frame, after those of the same frame; an event filed already stays.
  void AddEvent(CCutSequenceEvent* event);
  // Takes the event out of the table (it is going); the current event moves on past it.
  void RemoveEvent(CCutSequenceEvent* event);
  // The sequence frame at the time (25 a second since the start, with fractions).
  float FrameAt(ZTime now) const;

  // Objects (ccutsequenceobjects.cpp) ---------------------------------------------------------------
  // The object of the name for a member whose entries are the candidates: one the sequence holds
  // already, else the candidate used in place or a copy of it; 0 when none. info may be null.
  u32 GetObject(const char* name, ZLIST* candidates, const CutSequenceInfoRecord* info);
  // Takes, places and animates the objects of the member; a camera among them is forced.
  void StartMember(ZGEOM* member);
  // Gives back the member's objects whose last user it was: restored and deleted with restore.
  void ReleaseMember(ZGEOM* member, bool restore);
  // Gives one borrowed object back (its table record).
  void RestoreObject(const uword* record);
  // Ends one copy (its table record); without remove it stays as the sequence left it.
  void DeleteDuplicate(const uword* record, bool remove);
  // The first IK linked object of a group (searched from its last child), or the geom itself when it
  // is one; null otherwise.
  static ZIKLNKOBJ* FindIKObject(ZGEOM* geom);
  // The substitute of the entry from the level's substitute list; 0 when none.
  u32 FindSubstitute(u32 entry);
  // Places the object at the source's world placement (relative to the position object when set).
  void PlaceObject(ZGEOM* object, ZGEOM* source);
  // Places through the IK linked object when the object has one, else sets the world placement.
  void PlaceObjectAt(ZGEOM* object, const ZMat3& mat, const ZVec3& pos);

  // State -------------------------------------------------------------------------------------------
  bool IsRunning() const { return m_running; }
  bool IsFinished() const { return m_finished; }
  float GetLength() const { return m_length; }
  u32 GetRequester() const { return m_requester; }
  u32 GetForcedCamera() const { return m_forcedCamera; }
  u32 GetDestGroup() const { return m_destGroup; }
  bool IsPlayerLocked() const { return m_playerLocked; }
  int GetMemberCount() const { return m_memberCount; }
  REFTAB* GetDuplicates() const { return m_duplicates; }
  REFTAB* GetBorrowed() const { return m_borrowed; }
  int GetEventCount() const { return int(m_events.size()); }
  // The event at the place of the table (frame order, joining order within a frame); null past it.
  CCutSequenceEvent* GetEvent(int index) const {
    return index >= 0 && size_t(index) < m_events.size() ? m_events[size_t(index)].event : nullptr;
  }
  // The index of the current event; -1 before the first.
  int GetCurrentEvent() const { return m_currentEvent; }
  // The shared 16:9 queue; null while no list has needed it.
  static REFTAB* Queue();

 private:
  struct EventEntry {
    CCutSequenceEvent* event;
    s32 frame;
  };

  // Sequence steps (ccutsequencelist.cpp).
  void RegisterMessages();
  void StartNow();
  void EnsureDestGroup();
  void Enqueue(u32 requester);
  void RunDebugKeys();
  void StartDueMembers(float frame);
  void EndDueMembers(float frame);
  void RunDueEvents(float frame);
  // The length as a whole frame plus the margin: a frame no event of the sequence reaches.
  s32 FrameAfterLength(s32 margin) const;
  void RunSkip();
  void Finish();
  void ResetActions();
  bool SkipPressed() const;
  // The member's timing; null when it has no timing routine.
  const CutSequenceTiming* TimingOf(ZGEOM* member);
  // Whether member i has flags; warns once about those past the count.
  bool HasFlags(int index);
  void OverrideMainCamera(ZGEOM* camera, ZGEOM* mainCamera);
  void AttachCamera(ZGEOM* camera);
  // Without a main camera the window's other cameras stop drawing while the sequence's camera
  // shows; those it switched off draw again at the restore.
  void SwitchOffWindowCameras();
  void SwitchOnWindowCameras();
  void RestoreMainCamera(ZGEOM* mainCamera);
  void RaiseLetterbox();
  void LowerLetterbox();
  void AddRunning();
  void RemoveRunning();
  void StartFromQueue();
  void DeleteCreatedDestGroup();
  static REFTAB* MakeQueue();
  static void DeleteQueueWhenEmpty();

  // Object steps (ccutsequenceobjects.cpp).
  u32 TakeHeld(const char* name);
  u32 UseInPlace(ZGEOM* candidate, const CutSequenceInfoRecord* info);
  u32 UseSubstitute(ZGEOM* candidate, ZGEOM* substitute, const CutSequenceInfoRecord* info, ZGROUP** parent);
  // The copy of the template under the parent, placed and initialised; 0 when none was made, with
  // deletedItself set when the copy deleted itself while it was initialised.
  u32 CopyTemplate(ZGEOM* candidate, ZGROUP* parent, bool* deletedItself);
  // A copy's placement animation runs relative to the template's parent (and the position object).
  void BaseMatPosAnim(ZGEOM* copy, ZGEOM* candidate, ZGEOM* position);
  // The group under the destination group that mirrors the template's parents.
  ZGROUP* DestParentFor(ZGEOM* candidate);
  // Position, hand item, animation and frame range of a started member's object.
  void SetUpObject(ZGEOM* object, const CutSequenceInfoRecord& info);
  // Locks the player's control once for the list.
  void LockPlayer(ZGEOM* character);
  // The level's exit sequences that always lock a substitute player.
  bool IsLockingListName() const;
  // Restores every borrowed object and deletes every copy; both tables end empty.
  void GiveAllBack();
  // The substitutes hidden for a copy show again, characters in the copy's last pose and place.
  void RevealSubstitutes(ZGEOM* copy);
  // Dynamic nodes, lights switched on, light lists to rebuild.
  static void PrepareCopyNodes(ZGEOM* copy);

  ZLIST* Owner() const;
  u32 OwnerRef() const;
  void SendToOwner(u16 message, uword data);

  bool m_useObjectsInPlace = false;
  u16 m_msgStart = 0, m_msgEnd = 0, m_msgBegin = 0, m_msgLastFrame = 0, m_msgRequestData = 0,
      m_msgRequestInfo = 0, m_msgFrameStart = 0, m_msgFrameEnd = 0, m_msgActivate = 0, m_msgPause = 0,
      m_msgUnPause = 0, m_msgSetDestPos = 0, m_msgEnableInfoDisplay = 0, m_msgDeleteObject = 0,
      m_msgCameraAdd = 0, m_msgCameraAddWithPrio = 0, m_msgCameraRemove = 0, m_msgAddForceCamera = 0,
      m_msgRemoveForceCamera = 0;
  u32 m_destGroup = 0;
  u32 m_heroSecondItem = 0;
  u32 m_heroFirstItem = 0;
  u32 m_posObject = 0;
  u32 m_forcedCamera = 0;
  std::vector<u32> m_switchedOffCameras;
  u32 m_requester = 0;
  u32 m_activeCameraList = 0;
  std::vector<u8> m_started;
  std::vector<u8> m_ended;
  bool m_useMainCamera = false;
  bool m_lockPlayer = false;
  bool m_useDestGroup = false;
  bool m_autoStart = false;
  bool m_playerLocked = false;
  bool m_running = false;
  bool m_finished = false;
  bool m_destGroupCreated = false;
  bool m_holdsActions = false;
  bool m_inInit2 = false;
  bool m_warnedMembers = false;
  u8 m_viewOption = 0;
  float m_propertyReserved = 0.0f;
  s32 m_skipState = 0;
  std::vector<EventEntry> m_events;
  int m_currentEvent = -1;
  ZTime m_startTime = 0;
  float m_length = 0.0f;
  float m_reserved = 0.0f;
  s32 m_nextEventFrame = 0;
  s32 m_savedEventIndex = -1;
  int m_memberCount = 0;
  REFTAB* m_duplicates;
  REFTAB* m_borrowed;
  u32 m_substituteList = 0;
  // The list geom's GeomRef, kept for the destructor: the geom may be on its way out then.
  u32 m_selfRef = 0;
};
