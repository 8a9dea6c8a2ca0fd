/*
 * Builds cut scenes for tests and drives them. A CutStage adds objects at once but queues the
 * property sections of lists and recorders as closures, because a section may name an object that
 * is added later. Scene() runs the queue, and LoadStage loads the result, puts the test's input
 * actions in place and publishes the scene values. Messages heard and marks run arrive as text
 * lines in one call log, which the fixture empties and sorts by prefix.
 */
#include "tests/eventsbase/cutsequencestage.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/ccutsequenceevent.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

namespace {

// Notes "mark <tag>" when the list runs it.
class CutMark : public CCutSequenceEvent {
 public:
  void ReadEventProperties(DBREAD* reader) override {
    // The base class reads the frame first, and the tag follows it. Mark() writes the two in this
    // order.
    CCutSequenceEvent::ReadEventProperties(reader);
    m_tag = reader->GetInt();
  }
  void Execute(REFTAB*, REFTAB*) override { g_sceneCalls.push_back("mark " + std::to_string(m_tag)); }
  s32 GetTag() const { return m_tag; }

 private:
  s32 m_tag = 0;
};

}  // namespace

// Reads the table without running anything. The text matches what Execute notes, so the result can
// be compared directly with TakeMarks.
std::vector<std::string> MarksOfTable(CCutSequenceList* list) {
  std::vector<std::string> marks;
  for (int i = 0; i < list->GetEventCount(); ++i) {
    if (auto* mark = dynamic_cast<CutMark*>(list->GetEvent(i)))
      marks.push_back("mark " + std::to_string(mark->GetTag()));
  }
  return marks;
}

std::vector<std::string> CutSequenceTest::TakeMarks() {
  std::vector<std::string> marks;
  // TakeCalls empties the log shared with HeardBy, so messages dropped here are missing from a
  // later HeardBy.
  for (std::string& call : TakeCalls()) {
    if (call.rfind("mark ", 0) == 0) marks.push_back(std::move(call));
  }
  return marks;
}

// The name has to match the one Mark() gives its routine, as the scene names routines by string.
ZROUT_CLASSINFO(CutMark, "CutMark", "ZLIST", 0, EVENT_INIT | EVENT_START | EVENT_DEINIT);

// The values carry no names in the block, so their order is the format. The closure holds its own
// copy of the properties because it runs in Scene(), long after the caller's temporaries are gone.
StagedRoutine CutList(const ListProps& props) {
  return {"CutSequenceList", [props](DBLKWriter& w, CutStage& stage) {
            w.WriteBool(props.inPlace);
            w.WriteBool(props.mainCamera);
            w.WriteBool(props.lockPlayer);
            w.WriteBool(props.destGroup);
            w.WriteBool(props.autoStart);
            w.WriteGeomRef(stage.Ref(props.posObject));
            w.WriteGroup();
          }};
}

StagedRoutine Timing(float start, float end, bool restore) {
  return {"CutSequence", [=](DBLKWriter& w, CutStage&) {
            w.WriteFloat(start);
            w.WriteFloat(end);
            w.WriteBool(restore);
            w.WriteGroup();
          }};
}

StagedRoutine Info(const InfoProps& props) {
  return {"CutSequenceInfo", [props](DBLKWriter& w, CutStage& stage) {
            w.WriteString(props.name.c_str());
            w.WriteGeomRef(stage.Ref(props.position));
            // Fixed fillers here and below hold the places of properties that InfoProps does not
            // offer; leaving one out would shift every value after it.
            w.WriteString("");
            w.WriteFloat(0.0f);
            w.WriteFloat(0.0f);
            w.WriteGeomRef(0);
            // Kill is written before keepPosition, the reverse of their order in InfoProps.
            w.WriteBool(props.kill);
            w.WriteBool(props.keepPosition);
            w.WriteBool(false);
            w.WriteGroup();
          }};
}

// Even an empty section needs its group marker, which ends it before the next routine's section
// starts.
StagedRoutine Bare(const char* name) {
  return {name, [](DBLKWriter& w, CutStage&) { w.WriteGroup(); }};
}

StagedRoutine DeleteRule(bool allow) {
  return {"CutSeqDeleteObject", [=](DBLKWriter& w, CutStage&) {
            w.WriteBool(allow);
            w.WriteGroup();
          }};
}

StagedRoutine Replace(const std::string& object, const std::string& replacement) {
  return {"CutSequenceObject", [=](DBLKWriter& w, CutStage& stage) {
            w.WriteGeomRef(stage.Ref(object));
            w.WriteGeomRef(stage.Ref(replacement));
            w.WriteGroup();
          }};
}

// The message is a scene number, so it must come from CutStage::Message on the same stage.
StagedRoutine Move(const std::vector<std::string>& groups, const std::string& position, u32 message) {
  return {"CutSequenceMove", [=](DBLKWriter& w, CutStage& stage) {
            std::vector<u32> refs;
            for (const std::string& group : groups) refs.push_back(stage.Ref(group));
            WriteRefTab(w, refs);
            w.WriteGeomRef(stage.Ref(position));
            w.WriteMsg(message);
            w.WriteGroup();
          }};
}

StagedRoutine Mark(s32 frame, s32 tag) {
  return {"CutMark", [=](DBLKWriter& w, CutStage&) {
            w.WriteLong(frame);
            w.WriteLong(tag);
            w.WriteGroup();
          }};
}

// CutStage -----------------------------------------------------------------------------------------

CutStage::CutStage() {
  for (const char* name : {"Requester", "MainCam", "CUI", "Briefer"}) Object(name);
}

int CutStage::Object(const std::string& name, u32 type, const std::string& parent, u32 nodeFlags,
                     ZVec3 position, const std::string& key) {
  // The parent must already be on the stage: at() throws for an unknown key.
  const int parentIndex = parent.empty() ? -1 : m_index.at(parent);
  const int index = m_scene.Add(name, type, parentIndex);
  if (parentIndex >= 0) m_parents.insert(parentIndex);
  m_scene[index].nodeFlags = nodeFlags;
  m_scene[index].position = position;
  // Objects of the same name need different keys, since a repeated key makes the later object hide
  // the earlier one from Ref.
  m_index[key.empty() ? name : key] = index;
  return index;
}

int CutStage::List(const std::string& name, const std::vector<std::string>& entries,
                   const std::vector<StagedRoutine>& routines) {
  const int index = Object(name, ListType);
  // The names go in now and the sections later, both in the order given, so that each routine
  // reads its own section.
  for (const StagedRoutine& routine : routines) m_scene[index].routines.emplace_back(routine.name, 0.0f);
  m_sections.push_back([this, index, entries, routines] {
    m_scene[index].properties = SceneWriter::Block([&](DBLKWriter& w) {
      std::vector<u32> refs;
      for (const std::string& entry : entries) refs.push_back(Ref(entry));
      WriteRefTab(w, refs);
      w.WriteGroup();
      for (const StagedRoutine& routine : routines) routine.section(w, *this);
    });
  });
  return index;
}

void CutStage::Routines(const std::string& name, const std::vector<StagedRoutine>& routines) {
  const int index = m_index.at(name);
  for (const StagedRoutine& routine : routines) m_scene[index].routines.emplace_back(routine.name, 0.0f);
  // The block is replaced as a whole while the routine names add up, so give an object all its
  // routines in one call.
  m_sections.push_back([this, index, routines] {
    m_scene[index].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteLong(0);  // the recorder's own value
      w.WriteGroup();
      for (const StagedRoutine& routine : routines) routine.section(w, *this);
    });
  });
}

void CutStage::Character(const std::string& name, u32 nodeFlags, const std::string& parent,
                         const std::string& key, bool logMessages) {
  const std::string group = key.empty() ? name : key;
  Object(name, TestTypeGroup, parent, nodeFlags, {}, group);
  // The key changes only how the stage finds the body. Name "Hero" with key "Second" gives a node
  // "HeroBody" that Ref knows as "SecondBody".
  const int body = Object(name + "Body", PlayerType, group, nodeFlags, {}, group + "Body");
  if (logMessages) m_scene[body].routines.emplace_back("MessageLog", 0.0f);
  m_scene[body].properties = SceneWriter::Block([logMessages](DBLKWriter& w) {
    // The player's own property groups: the linked object's, the IK object's, the controllable one's.
    for (int group = 0; group < 3; ++group) w.WriteGroup();
    if (logMessages) w.WriteGroup();
  });
}

u32 CutStage::Ref(const std::string& name) const {
  auto found = m_index.find(name);
  return found == m_index.end() ? 0 : m_scene.GeomRef(found->second);
}

const SceneWriter& CutStage::Scene() {
  // A group without children opens no level of the tree.
  for (const auto& [key, index] : m_index) {
    // This can be decided only now, when no more children can be added.
    if (m_scene[index].typeId == TestTypeGroup && !m_parents.count(index)) m_scene[index].opensLevel = false;
  }
  for (auto& write : m_sections) write();
  // With the queue empty, a second call returns the same scene without writing the sections again.
  m_sections.clear();
  return m_scene;
}

// CutSequenceTest ----------------------------------------------------------------------------------

void CutSequenceTest::LoadStage(CutStage& stage) {
  Load(stage.Scene());
  // The scene made its input actions when it loaded: the test's take their place, and every list
  // declares its skip actions there again.
  SysInterface->RestoreInputActions(new NamedActions);
  actions = static_cast<NamedActions*>(SysInterface->GetInputActions());
  // Only direct children of the root are visited, which is where List() puts every list.
  for (ZBaseGeom* node = database->GetRootGroup()->GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* geom = node->GetOwner();
    if (auto* list = geom ? dynamic_cast<CCutSequenceList*>(geom->FindEvent("CutSequenceList")) : nullptr) {
      // The load has already initialised the list, so it is shut down first and then started
      // again.
      list->OnDeinit();
      list->OnInit();
    }
  }
  CCom* values = database->GetSceneCom();
  values->SetIntTyped("MainCamera", s32(Ref(Find("MainCam"))), COMTYPE_GEOMREF);
  values->SetIntTyped("CUI", s32(Ref(Find("CUI"))), COMTYPE_GEOMREF);
  values->SetIntTyped("rIngameBriefer", s32(Ref(Find("Briefer"))), COMTYPE_GEOMREF);
  if (ZGEOM* hero = Find("Hero\\HeroBody"))
    values->SetIntTyped("VanguardGround", s32(Ref(hero)), COMTYPE_GEOMREF);
  // Drops what was heard during loading and restarting, so a test begins with an empty record.
  Forget();
}

CCutSequenceList* CutSequenceTest::ListOf(const char* name) {
  return RoutineOf<CCutSequenceList>(name, "CutSequenceList");
}

void CutSequenceTest::StartAt(const char* list, ZTime time, const char* requester) {
  // The clock is set before the message so that the list starts at this time.
  system->SetEngineTime(time);
  Send(Find(list), "CutSequence_Start", requester ? Ref(Find(requester)) : 0);
}

// A frame lasts 1024 / 25 = 40.96 ticks. Frame 1 gives 41; at 40 the clock would still be in frame
// 0.
ZTime CutSequenceTest::TimeOfFrame(float frame) { return ZTime(std::ceil(frame * 1024.0f / 25.0f)); }

std::vector<std::string> CutSequenceTest::HeardBy(const char* name) {
  // Everything taken from the log is kept in heard, so asking about one object does not lose the
  // lines of another.
  for (std::string& call : TakeCalls()) heard.push_back(std::move(call));
  // The colon keeps "Hero" from matching the lines of "HeroBody".
  const std::string prefix = std::string(name) + ":";
  std::vector<std::string> lines;
  for (const std::string& line : heard) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool CutSequenceTest::Hears(const char* name, const char* message, uword data) {
  const std::vector<std::string> lines = HeardBy(name);
  return std::find(lines.begin(), lines.end(), Heard(name, message, data)) != lines.end();
}

void CutSequenceTest::Forget() {
  // Clearing heard alone would let calls still waiting in the log turn up in the next HeardBy.
  TakeCalls();
  heard.clear();
}

s32 CutSequenceTest::SceneLong(const char* name) {
  s32 value = 0;
  database->GetSceneCom()->GetLongValue(name, &value);
  return value;
}
