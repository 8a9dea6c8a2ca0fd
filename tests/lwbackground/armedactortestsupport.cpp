/*
 * Builds a small scene of armed actors in memory, loads it and gives tests the means to steer and
 * observe those actors. Property blocks and animations are written first, put together into a
 * scene and loaded by the fixture's constructor; recorders then stand in for collision and
 * ragdolls and note what is asked of them. The fixture's helpers find actors, templates and
 * weapons by name, so they depend on the names and groups the scene was built with. Console
 * switches and the multiplayer mode lie outside the fixture, and its destructor sets them back.
 */
#include "tests/lwbackground/armedactortestsupport.h"

#include "LWBackground/teammember.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/eventsbase/weapontest.h"
#include "tools/scenewriter/animfixtures.h"

// The values are written one after another without names, so their order and types must match what
// the weapon template reads. Inserting or dropping one shifts everything behind it.
std::vector<u8> GunBlock(const GunSpec& gun) {
  return SceneWriter::Block([&gun](DBLKWriter& w) {
    WriteTemplateSections(w, IH_ONEHANDED);
    w.WriteLong(s32(Ops({ZItemTemplateWeapon::Manual, ZItemTemplateWeapon::Fullauto})));
    w.WriteLong(gun.kind);
    WriteRefs(w, {});
    w.WriteLong(gun.clip);
    for (float value : {600.0f, 0.0f, 50.0f, 1000.0f, 1.0f, 1.0f, 600.0f}) w.WriteFloat(value);
    w.WriteBool(gun.fires);
    w.WriteBool(true);
    w.WriteBool(false);
    WriteRefs(w, {});
    w.WriteGeomRef(0);
    w.WriteSndRef(0);
    w.WriteLong(0);
    w.WriteLong(10);
    w.WriteGroup();
  });
}

namespace {

// The animations the armed actors look for, each holding the pelvis still.
std::vector<u8> ArmedSet() {
  AnimFileBuilder file;
  // One track is enough: each animation below refers to it by this index, so they differ only in
  // name.
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 10, {0, 90, 0}));
  for (const char* name : {"Walk", "Die_Forward", "Die_Forward_01", "Die_Backwards", "Die_Backwards_01",
                           "Die_On_Spot", "Hit_Torso_Front", "Hit_Torso_Back", "Hit_Leg_Front_Left",
                           "Hit_Leg_Back_Left", "UB_Aim_Rifle", "UB_Aim_Two_Guns", "UB_Aim_Gun",
                           "UB_Aim_Rpg7", "UB_Point_Right", "Aim_MachineGunPKMSN2", "UB_CC_Stand"}) {
    AnimFileBuilder::SetAnim anim;
    anim.name = name;
    anim.lastFrame = 10;
    anim.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

// The knife has a clip of 0 and is the one entry that sets the firing flag to false.
constexpr GunSpec Guns[] = {{"Rifle", ZItemTemplateWeapon::Rifle, 30},
                            {"Pistol", ZItemTemplateWeapon::Pistol, 12},
                            {"Rocket", ZItemTemplateWeapon::RocketLauncher, 1},
                            {"Grenade", ZItemTemplateWeapon::Grenade, 1},
                            {"Knife", ZItemTemplateWeapon::Knife, 0, false}};

// The armoury's templates, actors of both sides and a player: the guard holds a rifle, the sentry
// keeps its rifle away, the duelist holds two pistols, the gunner a rocket weapon, the grenadier a
// rifle and a grenade, the cook a knife; the medic is unarmed and of the player's side, and the
// broken actor's weapon template names no template and it has no animations. The sparks are the
// group a close-combat hit copies.
SceneWriter ArmedScene() {
  SceneWriter scene;
  const int targetIndex = scene.Add("Target", TestTypeStdObj);
  const int armoury = scene.Add("Armoury", TestTypeGroup);
  // Looks the template up by name under the armoury, so it can be called only after the loop below
  // has added the guns.
  auto gun = [&](const char* name) { return scene.GeomRef(scene.Find(name, armoury)); };
  for (const GunSpec& spec : Guns) {
    const int index = scene.Add(spec.name, ZItemTemplateWeapon::TypeId, armoury);
    // The templates are loaded inactive; actors reach them through their refs.
    scene[index].nodeFlags = ZBaseGeom::Inactive;
    scene[index].properties = GunBlock(spec);
  }
  auto actor = [&scene](const char* name, ActorProperties properties, bool animated = true) {
    // Actor() builds its path from this group name, so the two have to change together.
    const int group = scene.Add(std::string(name) + "Group", TestTypeGroup);
    // Must equal the name under which the set is put into the scene's "anm" part below.
    if (animated) properties.animSet = "Armed.anm";
    scene[scene.Add(name, RecordingActor::TypeId, group)].properties = ActorBlock(properties);
  };
  actor("Guard", {.team = 1, .weaponTemplate = gun("Rifle"), .weaponInHand = 1});
  actor("Sentry", {.team = 1, .weaponTemplate = gun("Rifle"), .weaponInHand = 0});
  actor("Duelist", {.team = 1,
                    .weaponTemplate = gun("Pistol"),
                    .weaponInHand = 1,
                    .hasSecondTemplate = true,
                    .secondTemplate = gun("Pistol")});
  actor("Gunner", {.team = 1, .weaponTemplate = gun("Rocket"), .weaponInHand = 1});
  actor("Grenadier", {.team = 1,
                      .weaponTemplate = gun("Rifle"),
                      .weaponInHand = 1,
                      .hasSecondTemplate = true,
                      .secondTemplate = gun("Grenade")});
  actor("Cook", {.team = 1, .weaponTemplate = gun("Knife"), .weaponInHand = 1});
  actor("Medic", {.team = 0});
  // The ref leads to a plain object that does exist, so this tests a template of the wrong class
  // and not an empty ref.
  actor("Broken", {.team = 1, .weaponTemplate = scene.GeomRef(targetIndex), .weaponInHand = 1}, false);
  scene.Add("Hero1", SquadHero::TypeId);
  scene.Add("Spark", TestTypeStdObj, scene.Add("Sparks", TestTypeGroup));
  scene.SetPart("anm", AnimDirectory({{"Armed.anm", ArmedSet()}}));
  return scene;
}

}  // namespace

// Each query is noted, whether blocked or not. A blocked one reports a hit halfway along the
// segment; otherwise the hit is left untouched.
bool SegmentRecorder::CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta, u32,
                                     s32, bool, bool) {
  segments.push_back({start, delta});
  if (blocked) hit->t = 0.5f;
  return blocked;
}

bool RagdollBones::ActivateRagdoll(ZLNKOBJ*, bool on, bool, bool) {
  requests.push_back(on);
  // Only switching on can be refused, through starts; switching off succeeds in either case.
  return on ? starts : true;
}

void RagdollBones::ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength) {
  pushes.push_back({point, direction, strength});
}

ArmedActorTest::ArmedActorTest() {
  system->SetConsole(&console);
  WriteScene(ArmedScene(), "Armed");
  LoadInOneFrame("Armed");
  // The test's calls stand inside the next frame, where geoms may be deleted.
  system->ClearBusyFlag();
  data = ZLWGameData::Get();
  hero = dynamic_cast<ZPlayer*>(Find("Hero1"));
  target = Find("Target");
  // Installed after loading, so the recorded segments hold only queries made from here on.
  collision = new SegmentRecorder;
  renderer->SetCollisionObject(collision);
}

ArmedActorTest::~ArmedActorTest() {
  // The switches are reset through the fixture's console, whose command list is still intact at
  // this point.
  SetSwitch("No_Damage", "0");
  SetSwitch("No_DamageFriendly", "0");
  system->SetConsole(nullptr);
  SetMultiplayer(false);
  // The team member belongs to the fixture and ends with it, so the hero must not keep its
  // address. The hero is null if the scene gave no player of that name.
  if (hero) hero->SetTeamMember(nullptr);
}

// Gives null both when nothing has that path and when the geom found is of another class.
RecordingActor* ArmedActorTest::Actor(const char* name) {
  return dynamic_cast<RecordingActor*>(Find((std::string(name) + "Group\\" + name).c_str()));
}

ZItemTemplateWeapon* ArmedActorTest::Template(const char* name) {
  return dynamic_cast<ZItemTemplateWeapon*>(Find((std::string("Armoury\\") + name).c_str()));
}

RagdollBones* ArmedActorTest::Bones(ZLWActor* actor) {
  // The caller uses the returned pointer to set whether the ragdoll starts and to read the
  // requests and pushes.
  auto* bones = new RagdollBones(actor);
  actor->SetBoneModifier(bones);
  return bones;
}

void ArmedActorTest::ReportTo(ZLWActor* actor) {
  // On failure this leaves only ReportTo, not the calling test, but it keeps the lines below from
  // using a null pointer.
  ASSERT_TRUE(data && hero);
  hero->SetTeamMember(&heroTeam);
  data->SetHero(0, hero);
  data->SetGameOSD(0, &osd);
  osd.display = &display;
  actor->SetHeroRef(ZGEOM::RefOf(hero));
}

void ArmedActorTest::AimAt(ZLWActor* actor, const ZVec3& point) {
  actor->SetLinkTarget(ZGEOM::RefOf(target), point, 0.0f, nullptr);
}

void ArmedActorTest::SetMultiplayer(bool on) {
  if (SysInterface) SysInterface->MultiplayerMode = on ? 1 : 0;
}

std::vector<ZItemWeapon*> ArmedActorTest::WeaponsNamed(const char* name) {
  std::vector<ZItemWeapon*> found;
  ZROOM* root = database->GetRootGroup();
  ZBaseGeom* after = nullptr;
  // Each round continues behind the last geom found, and a null start means from the beginning.
  // Without a root the list stays empty.
  while (ZGEOM* geom = root ? root->FindChild(name, after) : nullptr) {
    if (auto* weapon = dynamic_cast<ZItemWeapon*>(geom)) found.push_back(weapon);
    // Moves on for geoms that are not weapons too; otherwise the search would find the same one
    // forever.
    after = geom->GetNode();
  }
  return found;
}

void ArmedActorTest::SetSwitch(const char* name, const char* value) {
  // Runs the first command of that name and stops. An unknown name changes nothing and is not
  // reported, so a misspelt switch goes unnoticed.
  for (CConsoleCommand* command : console.commands)
    if (std::string(command->GetName()) == name) return command->Execute(value);
}
