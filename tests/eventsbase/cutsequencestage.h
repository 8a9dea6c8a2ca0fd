// Cut scenes for the tests: a stage of recorder objects ("Requester", "MainCam", "CUI", "Briefer"
// and whatever a test adds), lists whose entries are named, and routines with their property
// sections. References are written once every object is on the stage, so sections may name any
// object. The cut-sequence test fixture loads a stage, publishes the scene values the list reads and
// answers the skip actions by name.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/system/zinputactions.h"
#include "tests/eventsbase/routinescene.h"

class CutStage;

// A routine on a staged object and the writer of its property section (the group marker included).
struct StagedRoutine {
  std::string name;
  std::function<void(DBLKWriter&, CutStage&)> section;
};

// The list routine's properties.
struct ListProps {
  bool inPlace = false;
  bool mainCamera = false;
  bool lockPlayer = false;
  bool destGroup = false;
  bool autoStart = false;
  std::string posObject;
};

// A member's info routine's properties.
struct InfoProps {
  std::string name;
  std::string position;
  bool keepPosition = false;
  bool kill = false;
};

StagedRoutine CutList(const ListProps& props);
StagedRoutine Timing(float start, float end, bool restore = true);
StagedRoutine Info(const InfoProps& props);
// A routine without properties (an empty section).
StagedRoutine Bare(const char* name);
// "CutSeqDeleteObject" with bAllowDelete.
StagedRoutine DeleteRule(bool allow);
// "CutSequenceObject": the object is replaced by the replacement.
StagedRoutine Replace(const std::string& object, const std::string& replacement);
// "CutSequenceMove": the message (a scene number) moves the groups to the position object.
StagedRoutine Move(const std::vector<std::string>& groups, const std::string& position, u32 message);
// A test event ("CutMark") at the frame that notes "mark <tag>" when it runs.
StagedRoutine Mark(s32 frame, s32 tag);

class CutStage {
 public:
  static constexpr u32 ListType = 0x800001A;
  static constexpr u32 CameraType = 0x400003;
  static constexpr u32 GateType = 0x200015;
  static constexpr u32 PlayerType = 0x200016;

  CutStage();
  // An object (a recorder unless told otherwise) below the parent ("" for the root group), known to
  // the stage by its key (its name when the key is empty).
  int Object(const std::string& name, u32 type = TestTypeRecorder, const std::string& parent = "",
             u32 nodeFlags = 0, ZVec3 position = {}, const std::string& key = "");
  // A list of the named entries carrying the routines.
  int List(const std::string& name, const std::vector<std::string>& entries,
           const std::vector<StagedRoutine>& routines);
  // Routines on a staged recorder.
  void Routines(const std::string& name, const std::vector<StagedRoutine>& routines);
  // A character: a group holding a test player body (key + "Body").
  // With logMessages the body notes what it hears (a "MessageLog" routine).
  void Character(const std::string& name, u32 nodeFlags = 0, const std::string& parent = "",
                 const std::string& key = "", bool logMessages = false);
  // A message of the scene's table; answers its scene number, by which sections name it.
  u32 Message(const std::string& name) { return m_scene.AddMessage(name); }
  // The object's reference in the written scene (0 for "" or an unknown name).
  u32 Ref(const std::string& name) const;
  // Writes every property section; the scene is ready.
  const SceneWriter& Scene();

 private:
  SceneWriter m_scene;
  std::map<std::string, int> m_index;
  std::set<int> m_parents;
  std::vector<std::function<void()>> m_sections;
};

// Input actions whose answers the test sets by action name.
class NamedActions : public ZInputActions {
 public:
  bool IsActive(ZInputActionBase* object, uword) override {
    return object && active.count(object->GetName()) != 0;
  }
  std::set<std::string> active;
};

// The notes of the list's test events ("mark <tag>"), in the order of its event table.
std::vector<std::string> MarksOfTable(CCutSequenceList* list);

class CutSequenceTest : public RoutineSceneTest {
 protected:
  // The test events' notes since the last call; other calls are dropped.
  std::vector<std::string> TakeMarks();

  // Loads the stage, publishes "MainCamera", "CUI", "rIngameBriefer" and the hero when staged.
  void LoadStage(CutStage& stage);
  CCutSequenceList* ListOf(const char* name);
  // Sends "CutSequence_Start" from the requester with the clock at the time.
  void StartAt(const char* list, ZTime time, const char* requester = "Requester");
  // The clock time of the frame (rounded up: the frame has been reached).
  static ZTime TimeOfFrame(float frame);
  // The lines the object's recorder or message log heard since the last Forget.
  std::vector<std::string> HeardBy(const char* name);
  // Whether the object heard the message with the data since the last Forget.
  bool Hears(const char* name, const char* message, uword data);
  void Forget();
  s32 SceneLong(const char* name);

  NamedActions* actions = nullptr;
  std::vector<std::string> heard;
};
