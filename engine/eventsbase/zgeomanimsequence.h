// The animation sequence routine: switches a staged piece of scenery through three sets of objects,
// the pre, running and post sets. The activation message leaves the pre set for the running set;
// once the run time has passed the running set is left for the post set. Leaving a set deactivates
// the objects the next set does not share; entering one activates and initialises the objects that
// are new in it. With duplication the sets hold templates: entering places a fresh copy of each
// (under the routine's geom's parent) and leaving deletes the copy recorded for it. "SetPostLevel"
// jumps straight to the post set and moves every animation below the post objects to its end.
//
// The duplicate map holds one record per template (its GeomRef, and the GeomRef of its current
// copy). References that no longer resolve are skipped everywhere.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZGEOM_AnimSequence : public ZRoutineBase {
 public:
  static constexpr int SetRecords = 8;
  // Frames of NrFrames are counted at 25 per second.
  static constexpr float SecondsPerFrame = 0.04f;
  // The frame "SetPostLevel" sends: past the end of any animation.
  static constexpr s32 PostLevelFrame = 100000;

  // Makes the empty tables and registers "SetPostLevel".
  ZGEOM_AnimSequence();
  ~ZGEOM_AnimSequence() override;

  // The three sets, the two align references, the activation message, NrFrames and bDuplicate.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The message ids, every reference of the other's sets and map, and its settings and state.
  void CopyFrom(ZEventBase* other) override;
  // The start time, the running flag and the duplicate map.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Enters the post set once the run time has passed.
  void OnFrameUpdate() override;
  // The activation message (ignored while running) and "SetPostLevel"; always 0.
  int OnMessage(u16 message, uword data) override;

  REFTAB* GetPreSet() const { return m_pre; }
  REFTAB* GetRunSet() const { return m_run; }
  REFTAB* GetPostSet() const { return m_post; }
  REFTAB* GetDuplicateMap() const { return m_copies; }
  float GetRunTime() const { return m_runTime; }
  bool IsRunning() const { return m_running; }
  bool GetDuplicate() const { return m_duplicate; }
  ZTime GetStartTime() const { return m_startTime; }
  u32 GetOriginalAlign() const { return m_originalAlign; }
  u32 GetSequenceAlign() const { return m_sequenceAlign; }

 private:
  // Leaves the objects of from that to does not hold, then enters those of to that from does not.
  void Switch(REFTAB* from, REFTAB* to);
  void Leave(u32 ref);
  void Enter(u32 ref);
  // The copy of the template placed beside the routine's geom and recorded in the map; null when
  // none could be made.
  ZGEOM* PlaceCopy(ZGEOM* original, u32 ref);
  void Activate();
  void SetPostLevel();
  // "FrameCurrent" to every geom of the object's node tree, the object first.
  void SendFrameToTree(ZGEOM* object, u16 frameCurrent);

  u16 m_msgActivate = 0;
  u16 m_msgPostLevel = 0;
  REFTAB* m_pre;
  REFTAB* m_run;
  REFTAB* m_post;
  u32 m_originalAlign = 0;
  u32 m_sequenceAlign = 0;
  float m_runTime = 0.0f;
  bool m_duplicate = false;
  ZTime m_startTime = 0;
  bool m_running = false;
  REFTAB* m_copies;
};
