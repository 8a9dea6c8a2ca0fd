// The characters' sense of sight. One checker on a list geom (normally "TrackLinkObjects") keeps up
// to 200 seers and 200 objects and decides, spread over frames, which seer sees which object: range,
// view cone and a line of sight through the scene's collision data, with a re-check countdown per
// pair that grows with distance. A frame tests at most LineTestsPerFrame lines and visits at most
// SeersPerFrame seers; a seer's turn cut short by the line budget goes on at the same object next
// frame. Seers hear "ObjectVisible" and "ObjectNotVisible" (data: the object's GeomRef).
//
// The tables never grow: a 201st seer or object is refused with a warning. Messages that carry more
// than one value send a ScriptMessageRecord inside a ZMsgRecord scope, one value a word (a float as
// its 32-bit pattern), as the script interfaces send them; a message with one value sends it as the
// data word itself. Anything else in a data word reads as an unknown seer or object.
#pragma once

#include <vector>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZLIST;
struct ScriptMessageRecord;

struct CheckVisibleObject {
  static constexpr s32 IkCharacter = 0x1;
  static constexpr s32 Actor = 0x2;

  u32 object = 0;  // GeomRef; 0: the slot is free
  s32 flags = 0;
};

struct CheckVisibleSeer {
  static constexpr s32 IkCharacter = 0x1;
  static constexpr s32 Actor = 0x2;
  static constexpr s32 Blind = 0x4;  // blind at its last turn: its next turn tests every pair

  u32 seer = 0;  // GeomRef; 0: the slot is free
  float range = 0.0f;
  float cone = 0.0f;  // cosine of half the field of view
  float lightMultiplier = 0.0f;
  ZVec3 eyeOffset{};  // seers that are no IK characters: the eye in the seer's own frame
  s32 flags = 0;
  ZTime lastTime = 0;
  float fraction = 0.0f;  // carry of the 1/60 s tick conversion
  u16 states[200] = {};   // one pair state per object slot
};

class CCheckVisible : public ZRoutineBase {
 public:
  static constexpr int MaxObjects = 200;
  static constexpr int MaxSeers = 200;
  static constexpr int LineTestsPerFrame = 5;
  static constexpr int SeersPerFrame = 20;
  // Pair state bits.
  static constexpr u16 PairActive = 0x8000;
  static constexpr u16 PairVisible = 0x4000;
  static constexpr u16 CountdownMask = 0x3FFF;
  static constexpr float DefaultRange = 3000.0f;
  static constexpr float DefaultCone = 0.5f;  // a view of 120 degrees
  static constexpr float MinRange = 10.0f;
  static constexpr float MaxRange = 10000.0f;
  // Bytes of the saved slots.
  static constexpr u32 ObjectSaveSize = 8;
  static constexpr u32 SeerSaveSize = 440;

  // Registers the messages; the first checker registers the console variables.
  CCheckVisible();
  // The last checker unregisters the console variables; this one's debug lines go.
  ~CCheckVisible() override;
  CCheckVisible(const CCheckVisible&) = delete;
  CCheckVisible& operator=(const CCheckVisible&) = delete;

  // No properties: seers and objects come by message.
  void ReadProperties(DBREAD* reader) override { (void)reader; }
  void OnInit() override {}
  void OnDeinit() override;
  // The messages of the table; any other message is not the checker's. Always 0.
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  // The object slots, the seer slots, both cursors and the distance multiplier, field by field.
  bool SaveState(ZSaveGame* writer) override;
  // False, with nothing taken over, when the save runs short or a cursor lies outside its table.
  bool LoadState(ZLoadGame* reader) override;

  // Direct operations ------------------------------------------------------------------------------
  // The seer's slot index; -1 when it is not registered.
  virtual int FindSeer(u32 seer);
  // The slot; index must lie in 0..199.
  virtual CheckVisibleSeer* GetSeer(int index) { return &m_seers[index]; }
  virtual CheckVisibleObject* GetObject(int index) { return &m_objects[index]; }

  // Message handlers, one a message; data is the message's data word.
  virtual void OnSeerAdd(uword data);
  virtual void OnSeerDel(uword data);
  virtual void OnObjectAdd(uword data);
  virtual void OnObjectDel(uword data);
  virtual void OnSeerObjectAdd(uword data);
  virtual void OnSetVisRange(uword data);
  virtual void OnSetVisFov(uword data);
  virtual void OnSetVisOffset(uword data);
  virtual void OnSetVisLightMultiplier(uword data);
  virtual void OnSetVisDistMultiplier(uword data);
  virtual void OnForceVisible(uword data);
  virtual void OnGetAllVisible(uword data);
  virtual void OnCheckVisibleTo(uword data);
  virtual void OnSendVisiblePing(uword data);
  virtual void OnResetTimers(uword data);

  // Whether the seer of the slot sees the object now: the pair's visible bit; false while
  // "Invisible" is on, for an inactive pair and for an unknown object (with a warning).
  bool CanSee(int seerIndex, u32 object);
  // Every seer that sees the object is told it no longer does, then the object's slot is freed.
  void DelObject(u32 object);

  // The object's slot index; -1 when it is not registered.
  int FindObject(u32 object) const;
  int GetObjectCursor() const { return m_objectCursor; }
  int GetSeerCursor() const { return m_seerCursor; }
  float GetDistanceMultiplier() const { return m_distanceMultiplier; }

  // The process-wide console variables.
  static float& InvisibleValue();
  static float& ShowVisibleValue();

 private:
  using Handler = void (CCheckVisible::*)(uword);
  struct MessageEntry {
    const char* name;
    u16 id;
    Handler handler;
  };
  static constexpr int MessageCount = 15;

  // Where a seer looks from and where.
  struct Eye {
    ZVec3 position;
    ZVec3 direction;
  };
  // An object's target point this frame; computed at most once.
  struct Target {
    bool computed = false;
    bool usable = false;
    bool near = false;
    ZVec3 point{};
  };
  struct FrameBudget {
    int lineTests = LineTestsPerFrame;
    int seers = SeersPerFrame;
    ZTime now = 0;
    Target targets[MaxObjects];
  };
  enum class TurnEnd { Done, StopFrame };

  int AddSeer(u32 seer);
  int AddObject(u32 object);
  static s32 KindFlags(u32 ref);
  static void Activate(CheckVisibleSeer* seer, int object);
  void SetVisible(int seer, int object, bool visible, bool forced);
  void NotifySeer(u32 seer, u16 message, u32 object);

  // The record of a message that carries more than one value; null for anything else.
  static ScriptMessageRecord* RecordOf(uword data);
  // The seer's slot for a message that names one, or -1 after the warning (format with one %s).
  int SeerOrWarn(u32 seer, const char* warning);

  void RemoveDebugLines();
  void AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour);

  // One seer's turn, from the object cursor on.
  TurnEnd RunSeerTurn(int index, FrameBudget* budget);
  static bool CanLook(u32 ref);
  Eye EyeOf(const CheckVisibleSeer& seer);
  const Target& TargetOf(int object, FrameBudget* budget);
  // Tests the pair and sets its countdown; StopFrame when a line test was due and none was left.
  TurnEnd TestPair(int seerIndex, int object, const Eye& eye, FrameBudget* budget);
  void SetCountdown(int seer, int object, float ticks);

  MessageEntry m_messages[MessageCount];
  u16 m_msgObjectVisible = 0;
  u16 m_msgObjectNotVisible = 0;
  CheckVisibleObject m_objects[MaxObjects];
  CheckVisibleSeer m_seers[MaxSeers];
  s32 m_objectCursor = 0;
  s32 m_seerCursor = 0;
  std::vector<int> m_debugLines;
  float m_distanceMultiplier = 1.0f;
  // The frame's budgets and target cache (kept here: too large for the stack).
  FrameBudget m_budget;
  // When the seer cursor last wrapped round.
  ZTime m_wrapTime = 0;
};

// The registered class: the checker on its list.
using ZLIST_CheckVisible = CCheckVisible;
