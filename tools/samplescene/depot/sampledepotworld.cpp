/*
 * Builds the depot's objectives in two phases. The constructor adds the objects and passes each
 * sender its receiver and message, keeping the new objects' indices in members. Finish later uses
 * those indices to write the property blocks that refer to other objects, so it needs the same
 * scene the constructor filled.
 */
#include "tools/samplescene/depot/sampledepotworld.h"

#include <string>

#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/depot/sampledepotfence.h"
#include "tools/samplescene/depot/sampledepotflag.h"
#include "tools/samplescene/depot/sampledepotlights.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/samplescene/depot/sampledepotsewer.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// The message the fence gate tells the second notice that it is open with.
constexpr const char* GateOpenMessage = "Msg_PenGateOpen";

// A group whose routine shows the text of the key (in the depot's section) when the message comes.
int AddNotice(SceneWriter& scene, int parent, const char* name) {
  const int notice = scene.Add(name, GEOMTYPE_ZGROUP, parent);
  scene[notice].opensLevel = false;
  scene[notice].routines = {{"ZGEOM_LWShowMessage", 0.0f}};
  return notice;
}

// The path joins section and key with a slash, matching the leaf that AddLocale writes, so both
// must use the same key constant. The message must be the one handed to the sender, or the notice
// waits for something nobody sends.
std::vector<u8> NoticeProperties(SceneWriter& scene, const char* key, const char* message) {
  const std::string path = std::string(SampleDepotNames::Name) + "/" + key;
  const u32 trigger = scene.AddMessage(message);
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString(path.c_str());
    w.WriteMsg(trigger);
    w.WriteGroup();
  });
}

}  // namespace

SampleDepotWorld::SampleDepotWorld(SceneWriter& scene, PrimBufferWriter& prims,
                                   ObjectCollisionWriter& collision, int parent)
    : m_flag(std::make_unique<SampleDepotFlag>(scene, prims, collision, parent)),
      m_fence(std::make_unique<SampleDepotFence>(scene, prims, parent)),
      m_lights(std::make_unique<SampleDepotLights>(scene, prims, parent)),
      m_sewer(std::make_unique<SampleDepotSewer>(scene, prims, parent)) {
  m_currentOffNotice = AddNotice(scene, parent, "CurrentOffNotice");
  m_gateOpenNotice = AddNotice(scene, parent, "GateOpenNotice");
  m_currentOffList = scene.Add("CurrentOffTargets", ZLIST::TypeId);
  // The flag gets one target, the list, so a single message can reach both the gate and the first
  // notice. The list's entries are written in Finish.
  m_flag->WhenRaised(scene, m_currentOffList, SampleDepotFence::CurrentOffMessage);
  m_fence->WhenOpened(scene, m_gateOpenNotice, GateOpenMessage);
}

// Defaulted here because the header only forward-declares the four parts, and unique_ptr needs
// their complete types to delete them.
SampleDepotWorld::~SampleDepotWorld() = default;

void SampleDepotWorld::Finish(SceneWriter& scene) const {
  m_flag->Finish(scene);
  m_fence->Finish(scene);
  m_lights->Finish(scene);
  m_sewer->Finish(scene);
  // These are the receivers of the flag's message; another object that should react to it belongs
  // in this table.
  const std::vector<u32> told = {scene.GeomRef(m_fence->Gate()), scene.GeomRef(m_currentOffNotice)};
  scene[m_currentOffList].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, told);
    w.WriteGroup();
  });
  scene[m_currentOffNotice].properties =
      NoticeProperties(scene, CurrentOffKey, SampleDepotFence::CurrentOffMessage);
  scene[m_gateOpenNotice].properties = NoticeProperties(scene, GateOpenKey, GateOpenMessage);
}

int SampleDepotWorld::SearchLight() const { return m_lights->Light(); }

int SampleDepotWorld::FlagPole() const { return m_flag->Pole(); }

void SampleDepotWorld::AddLocale(LocaleNode& root) {
  root.Node(SampleDepotNames::Name).Leaf(CurrentOffKey, CurrentOffText).Leaf(GateOpenKey, GateOpenText);
}
