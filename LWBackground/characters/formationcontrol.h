// Keeps squads in formation: one formation per leader with up to twelve numbered places around it.
// Every frame each member's target point is computed from the leader's position and heading, and a
// formation sends at most one queued target per frame ("Msg_FormationControl_UpdatePos" as a script
// event {target x, y, z, facing x, y, z, distance, stance}). When a leader dies its members get
// "Msg_FormationControl_Regroup" carrying the GeomRef of the member that leads them now.
//
// Leaders and members are kept as GeomRefs and resolved at each use: a member that no longer
// resolves is removed like a dead one, and a leader that no longer resolves is treated as dead.
#pragma once

#include <array>
#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

class FormationControl : public ZRoutineBase {
 public:
  static constexpr int PlaceCount = 12;
  static constexpr s32 NoPlace = -1;

  struct Member {
    u32 ref = 0;
    s32 place = NoPlace;  // 0 to 11
    s32 unwalkable = 0;   // consecutive frames with an unwalkable target
    s32 searchCursor = 0;
    u8 flag = 0;
    float lastUpdate = -1.0f;  // seconds; -1 = none
  };
  struct Update {
    u32 member = 0;
    ZVec3 target{};
    ZVec3 facing{};
    float distance = 0.0f;
    s32 stance = 0;
  };
  struct Formation {
    u32 leader = 0;
    std::vector<Member> members;
    std::vector<Update> queue;
    std::array<bool, PlaceCount> taken{};
    ZVec3 storedPosition{};
    ZVec3 lastFramePosition{};
    ZVec3 direction{};
    ZMat3 orientation{};
    float blend = 0.0f;
    float hold = 0.0f;
    bool dirty = true;
  };

  // Registers the two message ids.
  FormationControl();

  // Publishes "ObjectFormationControl" and "FormationControlRout" and starts with no formation.
  void OnInit() override;
  void OnDeinit() override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  // Counts past the stream's end fail the load; a place outside 0-11 loads as none.
  bool LoadState(ZLoadGame* reader) override;

  // Adds the member at place 1-12 (0: the first free one) of the leader's formation; leader 0 is
  // looked up among the game actors above the member. Answers the leader used, 0 when none.
  virtual u32 AddMember(ZGEOM* leader, ZGEOM* member, s32 place);
  virtual void RemoveMember(ZGEOM* leader, ZGEOM* member);
  virtual void ResetMember(ZGEOM* leader, ZGEOM* member);
  // To one member, or to every member when member is null.
  virtual void SendEvent(ZGEOM* leader, ZGEOM* member, u32 message, uword data);

  const Formation* Find(u32 leader) const;
  size_t FormationCount() const { return m_formations.size(); }
  const std::vector<Formation>& Formations() const { return m_formations; }
  u32 UpdatePosMessage() const { return m_updatePos; }
  u32 RegroupMessage() const { return m_regroup; }
  // The place table's offset of place n (1 to 12), scaled for use.
  static ZVec3 PlaceOffset(int place);

 private:
  Formation* FindFormation(u32 leader);
  Formation& MakeFormation(ZGEOM* leader);
  void DeleteFormation(u32 leader);
  // Where the leader stands and how it moved: since the places were laid out (moved) and this
  // frame (speed); both 0 while it stands still.
  struct LeaderMotion {
    ZVec3 position{};
    ZVec3 previous{};
    float moved = 0.0f;
    float speed = 0.0f;
  };
  // What every member's update of one frame shares.
  struct MemberFrame {
    ZMat3 turn{};
    ZVec3 facing{};
    s32 stance = 0;
    bool recompute = false;
    float moved = 0.0f;
    float now = 0.0f;
  };

  // One frame of one formation, as named steps; false when the formation has ended.
  bool UpdateFormation(Formation& formation, float seconds, float now);
  // Drops dead, inactive and gone members; false when the leader is gone (members told to regroup).
  bool CheckMembers(Formation& formation);
  void Reseat(Formation& formation);
  // Measures the leader's motion and keeps the formation's hold and blend times.
  LeaderMotion TrackLeader(Formation& formation, ZGEOM* leader, float seconds);
  // Lays the places out around the leader again when due; answers what the members' updates share.
  MemberFrame LayOutPlaces(Formation& formation, ZGEOM* leader, const LeaderMotion& motion);
  // The member's target point, from its place and the member's own position.
  static ZVec3 PlaceTarget(const Formation& formation, const Member& member, const ZVec3& at,
                           const MemberFrame& frame);
  // After a few frames of an unwalkable target, moves the member to the next free place.
  static void SeekWalkablePlace(Formation& formation, Member& member);
  // Queues the member's new target when it is due one.
  void UpdateMember(Formation& formation, Member& member, const MemberFrame& frame);
  void SendFirstUpdate(Formation& formation);
  void Publish();

  u32 m_updatePos = 0;
  u32 m_regroup = 0;
  std::vector<Formation> m_formations;
};
