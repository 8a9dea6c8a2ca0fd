/*
 * Makes animation headers in memory and stands up a hero that looks its animations up among them,
 * so that an action state can be stepped by moving the engine clock. The fixture builds on the
 * action suites' one: its own HUD takes over slot 0 and the geom the first HUD owned, and the
 * character list is made before any hero or character. StartStateHero has to succeed before the
 * helpers that read the hero's placement or fill its hand, since they use the hero pointer
 * unchecked.
 */
#include "tests/lwbackground/heroactionstatetestsupport.h"

#include <cstring>

#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/zlittleendian.h"

ZGEOM_CLASSINFO(StateHero, "ZLWHERO", StateHero::TypeId, 0);

const ZAnimRecord* AnimBook::Add(const std::string& name, s32 frames) {
  std::vector<u8>& bytes = m_records[name];
  // Zeroing first keeps the name terminated, as at most NameSize - 1 bytes of it are copied.
  // Adding a name again refills the same storage, so a header handed out earlier stays valid but
  // shows the new frame count.
  bytes.assign(ZAnimRecord::Size, 0);
  std::memcpy(bytes.data(), name.c_str(), std::min<size_t>(name.size(), ZAnimRecord::NameSize - 1));
  StoreLE32(bytes.data() + ZAnimRecord::FirstFrameAt, 0);
  StoreLE32(bytes.data() + ZAnimRecord::LastFrameAt, u32(frames));
  StoreLE32(bytes.data() + ZAnimRecord::FramesPerSecondAt, u32(FrameRate));
  return reinterpret_cast<const ZAnimRecord*>(bytes.data());
}

const ZAnimRecord* AnimBook::Find(const char* name) const {
  auto found = m_records.find(name ? name : "");
  return found == m_records.end() ? nullptr : reinterpret_cast<const ZAnimRecord*>(found->second.data());
}

std::string AnimBook::NameOf(const ZAnimRecord* header) const {
  // Compares addresses, not names: a header copied out of the book yields "".
  for (const auto& [name, bytes] : m_records)
    if (header == reinterpret_cast<const ZAnimRecord*>(bytes.data())) return name;
  return "";
}

void StateHero::GetAnimInfo(ZPlayerAnimInfo* info) {
  info->speed = 0.0f;
  info->travel = {};
  // Add puts the first frame at 0, so an animation added with 50 frames reports 50, two seconds at
  // 25 a second.
  info->frameCount = info->header ? info->header->LastFrame() - info->header->FirstFrame() : 0;
}

HeroStateTest::HeroStateTest() {
  data->SetGameOSD(0, &progress);
  // The base constructor has already made this geom for its own HUD; sharing it keeps one owner
  // geom whichever HUD is asked.
  progress.owner = actionHud.owner;
  system->SetEngineTime(Start);
  tracked = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
}

// The slot must be emptied here, because the progress HUD is destroyed before the base destructor
// runs.
HeroStateTest::~HeroStateTest() { data->SetGameOSD(0, nullptr); }

StateHero* HeroStateTest::StartStateHero(const ZVec3& position) {
  ZGEOM* place = MakeAt("HeroPlace", "ZGROUP", {}, root);
  stateHero = MakeAt<StateHero>("Hero", "StateHero", position, place);
  // The base helpers work through this pointer, so both name the same hero, or both are null.
  hero = stateHero;
  if (!stateHero) return nullptr;
  SetUpSinglePlayerHero(stateHero);
  // Until here the book is null, so a lookup during the set-up above finds no animation.
  stateHero->book = &book;
  ZMat3 mat;
  mat.SetIdentity();
  // Facing is -r0: with r0 at (0, 0, -1) the hero looks along (0, 0, 1).
  mat.r[0] = {0.0f, 0.0f, -1.0f};
  mat.r[2] = {-1.0f, 0.0f, 0.0f};
  stateHero->PlaceAt(mat, position);
  return stateHero;
}

ZMat3 HeroStateTest::HeroMat() {
  ZMat3 mat;
  ZVec3 pos;
  hero->GetPlacement(&mat, &pos);
  return mat;
}

ZVec3 HeroStateTest::HeroPos() {
  ZMat3 mat;
  ZVec3 pos;
  hero->GetPlacement(&mat, &pos);
  return pos;
}

ZItem* HeroStateTest::HeldItem(const char* templateName) {
  ZGEOM* itemTemplate = MakeAt(templateName, "ZItemTemplate", {}, root);
  // The item's name is derived from the template's, so "Knife" gives a geom "KnifeItem" beside it.
  auto* item = MakeAt<ZItem>((std::string(templateName) + "Item").c_str(), "ZItem", {}, root);
  if (!itemTemplate || !item) return nullptr;
  item->SetTemplate(ZGEOM::RefOf(itemTemplate));
  hero->SetHandItem(item, true);
  return item;
}

ZLIST* HeroStateTest::List(const char* name) {
  auto* list = dynamic_cast<ZLIST*>(root->CreateChild(name, "ZLIST", false, true));
  if (list) Publish(list);
  return list;
}

RecordingActor* HeroStateTest::Character(const char* name, const ZVec3& position, s32 team) {
  auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", position, root);
  if (!actor) return nullptr;
  // Frees the team member the new actor came with before one of the asked team replaces it.
  delete actor->GetTeamMember();
  actor->SetTeamMember(new TeamMember(actor, team));
  actor->received.Copy<DamageInfo>("DamageInfo");
  if (tracked) tracked->AddGeom(actor);
  return actor;
}

bool HeroStateTest::StartTracking() {
  auto* tracker = tracked ? dynamic_cast<EntityTracker*>(tracked->FindEvent("EntityTracker")) : nullptr;
  if (!tracker) return false;
  tracker->OnInit();
  // True only when the tracker has made itself the game data's tracker during OnInit.
  return data->entityTracker == tracker;
}
