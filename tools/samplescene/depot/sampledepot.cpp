#include "tools/samplescene/depot/sampledepot.h"

#include <filesystem>
#include <memory>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "tools/samplescene/common/samplec4.h"
#include "tools/samplescene/common/sampleheroscript.h"
#include "tools/samplescene/common/samplelevelcamera.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenesound.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/samplescene/common/samplesquadscript.h"
#include "tools/samplescene/depot/sampledepotbanner.h"
#include "tools/samplescene/depot/sampledepotcamerabox.h"
#include "tools/samplescene/depot/sampledepotcivilians.h"
#include "tools/samplescene/depot/sampledepotcover.h"
#include "tools/samplescene/depot/sampledepotcut.h"
#include "tools/samplescene/depot/sampledepotdebris.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/depot/sampledepotfire.h"
#include "tools/samplescene/depot/sampledepotflak.h"
#include "tools/samplescene/depot/sampledepotflares.h"
#include "tools/samplescene/depot/sampledepotgate.h"
#include "tools/samplescene/depot/sampledepotheli.h"
#include "tools/samplescene/depot/sampledepotmgposts.h"
#include "tools/samplescene/depot/sampledepotmolotov.h"
#include "tools/samplescene/depot/sampledepotmortar.h"
#include "tools/samplescene/depot/sampledepotpathfinder.h"
#include "tools/samplescene/depot/sampledepotsquad.h"
#include "tools/samplescene/depot/sampledepotstore.h"
#include "tools/samplescene/depot/sampledepottank.h"
#include "tools/samplescene/depot/sampledepottrain.h"
#include "tools/samplescene/depot/sampledepottyres.h"
#include "tools/samplescene/depot/sampledepotvehicles.h"
#include "tools/samplescene/depot/sampledepotworld.h"
#include "tools/scenewriter/actorwriter.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace SampleRooms;

constexpr ZVec3 CameraAt = {-120, 170, -330};
constexpr float LampPostHalf = 8;

// The yard: a floor of packed ground and four walls facing in, all solid; answers the floor's mesh,
// the head of the chain.
u32 WriteYard(PrimBufferWriter& prims, ObjectCollisionWriter& collision) {
  const float h = SampleDepot::HalfYard, y = SampleDepot::Wall;
  SampleMesh floor;
  floor.Quad({-h, 0, -h}, {2 * h, 0, 0}, {0, 0, 2 * h}, 0xFFB0A890, 40, 40);
  SampleMesh walls;
  walls.Quad({-h, 0, -h}, {0, 0, 2 * h}, {0, y, 0}, 0xFFA09080, 30, 2);  // west
  walls.Quad({h, 0, h}, {0, 0, -2 * h}, {0, y, 0}, 0xFFA09080, 30, 2);   // east
  walls.Quad({-h, 0, h}, {2 * h, 0, 0}, {0, y, 0}, 0xFFA09080, 30, 2);   // north
  walls.Quad({h, 0, -h}, {-2 * h, 0, 0}, {0, y, 0}, 0xFFA09080, 30, 2);  // south
  return SampleMesh::WriteSolid(prims, collision,
                                {{&floor, SampleTextureFloor}, {&walls, SampleTextureBricks}});
}

// The dusk's light on the characters (the yard's surfaces take theirs from the lamps): the sky's glow
// all round them (the second colour) and, brighter, the glow from above the south of the yard, where
// the camera mostly stands (the first colour, along the environment's first axis): a character seen
// against the lamps ahead is lit as the yard about him is. The fog's colour is the camera's.
u32 WriteDuskLight(PrimBufferWriter& prims) {
  ZLightRecord dusk;
  dusk.colour = 0xFFA098B8;
  dusk.multiplier = 1.0f;
  dusk.constantWord = 0xFF787090;
  return prims.Light(LIGHTKIND_CONSTANT, dusk);
}

// The environment's first axis points up and south, where the first colour comes from.
constexpr ZMat3 DuskTurn = {{{0, 0.8f, -0.6f}, {0, 0.6f, 0.8f}, {1, 0, 0}}};

std::vector<u8> LocalePart() {
  LocaleNode root;
  LocaleNode& items = root.Node("Items").Node("ShortNames");
  items.Leaf(WeaponWriter::RifleName, "Rifle");
  items.Leaf(WeaponWriter::AmmoName, "Rifle rounds");
  items.Leaf(SampleC4::TemplateName, SampleC4::ShortName);
  // The guns the depot's crews man and the guard's bottles: their holders ask for their names.
  items.Leaf(SampleDepotHeli::GunName, "Helicopter gun");
  items.Leaf(SampleDepotMgPosts::GunTemplateName, "Machine gun");
  items.Leaf(SampleDepotTank::CannonName, "Tank cannon");
  items.Leaf(SampleDepotMolotov::WeaponName, "Molotov");
  // The profiles folder's name, which the level's controller asks for as it keeps the profile; the
  // notice of charisma earned as a squad member joins.
  root.Node("Menu")
      .Node("HelpText")
      .Leaf("Profiles", "Profiles")
      .Leaf("CharismaPoint", SampleSquadScript::CharismaNotice);
  root.Node("AllLevels").Node("Actions").Leaf("Pickup", "Pick up");
  root.Node(SampleDepot::Name).Leaf(SampleDepot::YardPath, "The depot");
  SampleDepotCut::AddLocale(root.Node(SampleDepot::Name));
  root.Node("Hints").Node("PC").Leaf(SampleSceneHud::HintKey, "Welcome to the depot");
  SampleDepotWorld::AddLocale(root);
  SampleDepotEnd::AddLocale(root);
  return root.Bytes();
}

// The static query finds the yard's solid objects through one volume, the yard's box, a little
// larger than its walls so that the floor lies inside, and as high as its air space, so that what
// flies over the yard stays in its room.
std::vector<u8> YardVolumes(const SceneWriter& scene, const std::vector<int>& solids) {
  constexpr float Margin = 10;
  const float half = SampleDepot::HalfYard + Margin;
  std::vector<CollisionVolumeSpec> volumes;
  for (int solid : solids)
    volumes.push_back({scene.StoredRef(solid),
                       {0, SampleDepot::AirSpace / 2, 0},
                       {half, SampleDepot::AirSpace / 2 + Margin, half}});
  return VolumeOctreeBlock(volumes);
}

struct Depot {
  SceneWriter scene;
  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  int yard = -1, camera = -1, shell = -1, hero = -1, soundControl = -1;
  std::vector<int> lamps;
  std::unique_ptr<SampleLevelCamera> gameCamera;
  std::unique_ptr<SampleDepotVehicles> vehicles;
  std::unique_ptr<SampleDepotGate> gate;
  std::unique_ptr<SampleDepotWorld> world;
  std::unique_ptr<SampleDepotMgPosts> guns;
  std::unique_ptr<SampleDepotTank> tank;
  std::unique_ptr<SampleDepotStore> store;
  std::unique_ptr<SampleDepotHeli> heli;
  std::unique_ptr<SampleDepotFlak> flak;
  std::unique_ptr<SampleDepotMortar> mortar;
  std::unique_ptr<SampleDepotCover> cover;
  std::unique_ptr<SampleDepotCivilians> civilians;
  std::unique_ptr<SampleDepotEnd> end;
  std::unique_ptr<SampleDepotMolotov> molotov;
  std::unique_ptr<SampleDepotTrain> train;
  std::unique_ptr<SampleDepotDebris> debris;
  std::unique_ptr<SampleDepotBanner> banner;
  ActorWriter::Kit kit;
  SampleDepotSquad::Placed squad;
  SampleLevelSound::Given sounds;

  // The yard, its camera, lamps and light, its sounds and the level's controllers.
  void Describe() {
    yard = scene.Add(SampleDepot::YardPath, GEOMTYPE_ZROOM);
    camera = scene.Add("Camera", 0x400003, yard);
    scene[camera].position = CameraAt;
    gameCamera = std::make_unique<SampleLevelCamera>(scene, camera);
    shell = scene.Add("Shell", GEOMTYPE_ZSTDOBJ, yard);
    scene[shell].primitive = WriteYard(prims, collision);
    scene[shell].nodeFlags = SampleSolidClasses;
    AddLamps();
    const int environment = scene.Add("Environment", GEOMTYPE_ZENVIRONMENT);
    scene[environment].primitive = WriteDuskLight(prims);
    scene[environment].matrix = DuskTurn;
    scene[environment].properties = LightProperties(true);
    std::vector<SampleLevelSound::Extra> extra = SampleDepotCut::Sounds();
    for (SampleLevelSound::Extra& sound : SampleLevelSound::VehicleSounds())
      extra.push_back(std::move(sound));
    sounds = SampleLevelSound::Describe(scene, yard, extra);
    // The level controller keeps the profile and leads back to the menu when the level ends.
    const int controller = scene.Add("Level", GEOMTYPE_ZGROUP);
    scene[controller].routines = {{"ZGEOM_ZLWLevelController", 0.0f}};
    scene[controller].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGroup();
    });
    scene[scene.Add("CharacterControl", GEOMTYPE_ZGROUP)].routines = {{"ZGROUP_CharacterControl", 0.0f}};
    // The vehicles' engines and tyres are heard in the rooms it lets through (the yard).
    soundControl = scene.Add("SoundControl", GEOMTYPE_ZGROUP);
    scene[soundControl].routines = {{"ZGROUP_SoundController", 0.0f}};
    SampleDepotPathfinder::Add(scene);
  }

  // A post and its warm light at each lamp's place; a lamp reaches as far as the road's far side.
  void AddLamps() {
    SampleMesh post;
    post.Box({0, 0, 0}, {LampPostHalf, SampleDepot::LampHeight / 2, LampPostHalf}, 0xFF303030);
    const u32 postMesh = post.Write(prims, 0);
    const u32 light = prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFFD8A0, 1.2f, 200, 900));
    for (const ZVec3& at : SampleDepot::LampsAt) {
      const int postObject = scene.Add("LampPost", GEOMTYPE_ZSTDOBJ, yard);
      scene[postObject].primitive = postMesh;
      scene[postObject].position = at;
      const int lamp = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, yard);
      scene[lamp].primitive = light;
      scene[lamp].position = at + ZVec3{0, SampleDepot::LampHeight, 0};
      scene[lamp].properties = LightProperties(false, false);
      lamps.push_back(lamp);
    }
    SampleDepotFlares::Add(scene, prims, yard);
  }

  // The armoury and the hero's figure, the hero armed with the rifle, the vehicles, whose armoured
  // car carries the armoury's rifle as its cannon, and the road gate with the pad that opens it.
  void AddHeroAndVehicles(const std::vector<u8>& animDirectory) {
    kit = ActorWriter::WriteKit(scene, prims, animDirectory, SampleLevelNames::RoleTextures);
    // The squad, the guards and the civilians step, hurt and die with the characters' sounds.
    kit.soundSet = s32(sounds.characters);
    hero = scene.Find("Hero", scene.Find("HeroPlace", yard));
    scene[hero].primitive = kit.figure[int(FigureWriter::Role::Hero)];
    // He faces the road (a character looks against its z axis); the game camera starts behind him.
    scene[hero].matrix = ZMat3{{{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}};
    HeroWriter::AddInventory(scene, hero);
    SampleHeroScript::Add(scene, hero);
    scene[scene.Find(SampleSceneHud::ControllerPath)].properties =
        SampleSceneHud::ControllerProperties(sounds.hud);
    vehicles = std::make_unique<SampleDepotVehicles>(scene, prims, yard, kit.armoury.rifle);
    SampleDepotTyres::Add(scene, prims, yard);
    gate = std::make_unique<SampleDepotGate>(scene, prims, yard);
    gate->AddTrigger(scene, yard, hero, vehicles->Objects());
    SampleDepotCameraBox::Add(scene, prims, yard);
    lamps.push_back(SampleDepotFire::Add(scene, prims, yard));
    world = std::make_unique<SampleDepotWorld>(scene, prims, collision, yard);
    lamps.push_back(world->SearchLight());
    guns = std::make_unique<SampleDepotMgPosts>(scene, prims, yard, kit);
    tank = std::make_unique<SampleDepotTank>(scene, prims, yard);
    store = std::make_unique<SampleDepotStore>(scene, prims, yard, kit.armoury.bindings);
    heli = std::make_unique<SampleDepotHeli>(scene, prims, yard);
    flak = std::make_unique<SampleDepotFlak>(scene, prims, yard);
    mortar = std::make_unique<SampleDepotMortar>(scene, prims, yard, kit, hero);
    squad = SampleDepotSquad::Add(scene, kit, yard);
    cover = std::make_unique<SampleDepotCover>(scene, prims, collision, yard, kit);
    civilians = std::make_unique<SampleDepotCivilians>(scene, kit, yard);
    molotov = std::make_unique<SampleDepotMolotov>(scene, prims, yard, kit);
    train = std::make_unique<SampleDepotTrain>(scene, prims, yard);
    debris = std::make_unique<SampleDepotDebris>(scene, prims, yard);
    banner = std::make_unique<SampleDepotBanner>(scene, prims, yard);
    // The armoured car's cannon is a copy of the rifle made as it starts, with its flash light.
    WeaponWriter::ReserveWielded(scene);
  }

  void Finish() {
    const CameraSky dusk = {{SampleDepot::Sky[0], SampleDepot::Sky[1], SampleDepot::Sky[2]},
                            SampleDepot::FogBegin,
                            SampleDepot::FogFull};
    SetCameraDefines(scene, camera, SampleSceneNames::CameraNear, dusk);
    gameCamera->Finish(scene, dusk);
    std::vector<int> lit = lamps;
    lit.push_back(hero);
    for (const ActorWriter::Kit::Placed& character : kit.characters) lit.push_back(character.index);
    // Room for the lists of what moves and of the lights that follow it: the characters and the
    // molotovs' flames.
    GiveLightLists(scene, lit, {64, 64});
    ActorWriter::Finish(scene, kit);
    scene[hero].properties = HeroWriter::ArmedBlock(scene, kit.armoury, CharacterAnimWriter::AnimFile,
                                                    sounds.hero, 1, store->Carried(scene));
    scene[soundControl].properties = SceneWriter::Block([this](DBLKWriter& w) {
      w.WriteGroup();
      WeaponWriter::WriteRefTab(w, {scene.GeomRef(yard)});  // the rooms heard in
      WeaponWriter::WriteRefTab(w, {});                     // none left out
      w.WriteGroup();
    });
    const u32 vehicleSounds = sounds.sets.at(SampleLevelSound::VehicleSet);
    vehicles->Finish(scene, vehicleSounds);
    gate->Finish(scene);
    world->Finish(scene);
    guns->Finish(scene);
    tank->Finish(scene, vehicleSounds);
    store->Finish(scene);
    heli->Finish(scene, flak->Sky(), vehicleSounds);
    flak->Finish(scene);
    mortar->Finish(scene);
    civilians->Finish(scene);
    end->Finish();
    SampleDepotSquad::Finish(scene, squad);
    molotov->Finish(scene, kit);
    train->Finish(scene);
    debris->Finish(scene);
    banner->Finish(scene);
  }
};

// Writes the depot as the scene of the name (a path below SCENES, its folders separated by '\\').
bool WriteScene(const std::string& projectFolder, std::string name, SampleDepotEnd::Kind kind) {
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::filesystem::path path = std::filesystem::path(projectFolder) / "SCENES" / name;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  Depot depot;
  depot.Describe();
  SampleSceneHud hud(depot.scene, depot.prims, SampleSceneNames::CameraStart::Hall,
                     SampleLevelNames::TextHeightScale, SampleDepot::YardPath);
  depot.end = std::make_unique<SampleDepotEnd>(depot.scene, depot.prims, SampleSceneHud::FontTexture, kind);
  const std::vector<u8> animDirectory =
      AnimDirectory({{HeroWriter::AnimFile, HeroWriter::AnimationSet()},
                     {CharacterAnimWriter::AnimFile, CharacterAnimWriter::AnimationSet()}});
  depot.AddHeroAndVehicles(animDirectory);
  SampleDepotCut cut(depot.scene, depot.prims, depot.hero, depot.squad, depot.sounds);
  SceneWriter& scene = depot.scene;
  scene.SetPart("prm", depot.prims.Part());
  scene.SetPart("tex", SampleTexturePart([](TexturePackWriter& pack) {
                  for (FigureWriter::Role role : FigureWriter::Roles)
                    FigureWriter::AddTexture(pack, role, SampleLevelNames::RoleTextures[int(role)]);
                  SampleDepotFlares::AddTexture(pack);
                }));
  scene.SetPart("oct", depot.collision.Part());
  std::vector<int> solids = depot.cover->Crates();
  solids.push_back(depot.shell);
  solids.push_back(depot.world->FlagPole());
  scene.SetPart("rmc", YardVolumes(scene, solids));
  scene.SetPart("loc", LocalePart());
  scene.SetPart("anm", animDirectory);
  depot.Finish();
  hud.Finish(scene);
  cut.Finish();
  return scene.Write(path.parent_path().string(), path.filename().string());
}

}  // namespace

bool SampleDepot::Write(const std::string& projectFolder) {
  return WriteScene(projectFolder, Name, SampleDepotEnd::Kind::OnItsOwn) &&
         SampleSceneSound::WriteStreamFile(projectFolder) && SampleHeroScript::Write(projectFolder) &&
         SampleDepotVehicles::WriteScripts(projectFolder) &&
         SampleDepotMgPosts::WriteScripts(projectFolder) && SampleDepotTank::WriteScripts(projectFolder) &&
         SampleDepotHeli::WriteScripts(projectFolder) && SampleDepotMortar::WriteScripts(projectFolder) &&
         SampleDepotSquad::WriteScripts(projectFolder) && SampleDepotCover::WriteScripts(projectFolder) &&
         SampleDepotCivilians::WriteScripts(projectFolder) && SampleDepotMolotov::WriteScripts(projectFolder);
}

bool SampleDepot::WriteSubZone(const std::string& projectFolder) {
  return WriteScene(projectFolder, SampleDepotEnd::Scene, SampleDepotEnd::Kind::SubZone);
}
