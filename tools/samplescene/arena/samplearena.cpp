#include "tools/samplescene/arena/samplearena.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmat3.h"
#include "tools/samplescene/arena/samplearenascript.h"
#include "tools/samplescene/arena/samplearenasound.h"
#include "tools/samplescene/arena/samplearenastats.h"
#include "tools/samplescene/common/samplelevelcamera.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/scenewriter/actorwriter.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

using namespace SampleRooms;

// A group's property block: its own section (empty), then its routine's.
std::vector<u8> GroupRoutineBlock(const std::function<void(DBLKWriter&)>& routine) {
  return SceneWriter::Block([&routine](DBLKWriter& w) {
    w.WriteGroup();
    routine(w);
    w.WriteGroup();
  });
}

// The bunker's box, then its routine's section: the zone is the box itself, no spare time.
std::vector<u8> BunkerProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    for (float half : {SampleArena::BunkerHalf.x, SampleArena::BunkerHalf.y, SampleArena::BunkerHalf.z})
      w.WriteFloat(half);
    w.WriteGroup();
    w.WriteGeomRef(0);
    w.WriteFloat(0.0f);
    w.WriteGroup();
  });
}

std::vector<u8> LocalePart() {
  LocaleNode root;
  LocaleNode& items = root.Node("Items").Node("ShortNames");
  items.Leaf(WeaponWriter::RifleName, "Rifle");
  items.Leaf(WeaponWriter::AmmoName, "Rifle rounds");
  root.Node(SampleArena::Name).Leaf(SampleArena::RoomPath, "The arena");
  root.Node("AllLevels").Node("Actions").Leaf("Pickup", "Pick up");
  LocaleNode& menu = root.Node("Menu");
  // The labels of each player's match line on his HUD.
  LocaleNode& match = menu.Node("Multiplayer");
  match.Leaf(ZGameOSD::MatchClockKey, "Match");
  match.Leaf(ZGameOSD::TeamClockKey, "Hill");
  match.Leaf(ZGameOSD::TeamPointsKey, "Points");
  LocaleNode& help = menu.Node("HelpText");
  help.Leaf("Profiles", "Profiles");
  help.Leaf("ControllerMissing", SampleArena::ControllerMissingText);
  SampleLevelEndWindow::AddLocale(menu);
  SampleArenaStats::AddLocale(menu);
  return root.Bytes();
}

struct Arena {
  explicit Arena(int players) : players(players) {}

  int players;
  SceneWriter scene;
  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  std::vector<SolidObject> solids;
  int room = -1, characterList = -1, controller = -1;
  int bunkers[SampleArena::Bunkers] = {};
  std::vector<int> cameras;
  std::vector<int> heroes;
  int spawnPoints[SampleArena::MaxPlayers] = {};
  int spawnLists[SampleArena::Teams] = {};
  int overviewPlaces[SampleArena::OverviewPlaces] = {};
  int overviewTarget = -1, overviewList = -1;
  int westRifleBinding = -1;
  std::vector<std::unique_ptr<SampleLevelCamera>> gameCameras;
  std::vector<std::unique_ptr<SampleSceneHud>> huds;
  // The level's windows (the missing-controller dialog, the in-game menu); their camera is the
  // end screen's, which the game controller draws over the whole screen.
  std::unique_ptr<SampleLevelEndWindow> windows;
  std::vector<int> lit;
  ActorWriter::Kit characters;
  SampleLevelSound::Given sounds;

  // The match's objects come first: the game controller declares the match (multiplayer on) before
  // the heroes read their teams from it. A lone hero has no match to share the screen with.
  void AddMatch() {
    if (players > 1) AddController();
    const int recycle = scene.Add("WeaponRecycle", GEOMTYPE_ZGROUP);
    scene[recycle].routines = {{"ZGEOM_MP_WeaponRecycleList", 0.0f}};
    scene[recycle].properties =
        GroupRoutineBlock([](DBLKWriter& w) { w.WriteFloat(SampleArena::RecycleDelay); });
    characterList = scene.Add("TrackLinkObjects", ZLIST::TypeId);
  }

  void AddController() {
    controller = scene.Add("GameController", GEOMTYPE_ZGROUP);
    scene[controller].routines = {{"ZGEOM_MP_GameController", 0.0f}};
  }

  // The places the spare quarter's camera looks from, and the list of pairs the controller reads.
  void AddOverview() {
    if (controller < 0) return;
    overviewTarget = scene.Add("OverviewTarget", GEOMTYPE_ZGROUP, room);
    scene[overviewTarget].position = SampleArena::OverviewTarget;
    for (int n = 0; n < SampleArena::OverviewPlaces; ++n) {
      overviewPlaces[n] = scene.Add("OverviewPlace" + std::to_string(n + 1), GEOMTYPE_ZGROUP, room);
      scene[overviewPlaces[n]].position = SampleArena::OverviewAt[n];
    }
    overviewList = scene.Add("OverviewPlaces", ZLIST::TypeId);
  }

  // The overview's switch time and its list of place and target pairs; no spare reference.
  void FinishController() {
    if (controller < 0) return;
    std::vector<u32> pairs;
    for (int place : overviewPlaces) {
      pairs.push_back(scene.GeomRef(place));
      pairs.push_back(scene.GeomRef(overviewTarget));
    }
    WriteList(overviewList, pairs);
    const u32 list = scene.GeomRef(overviewList);
    scene[controller].properties = GroupRoutineBlock([list](DBLKWriter& w) {
      w.WriteFloat(SampleArena::OverviewSwitchSeconds);
      w.WriteGeomRef(list);
      w.WriteGeomRef(0);
    });
  }

  void AddRoom() {
    room = scene.Add(SampleArena::RoomPath, GEOMTYPE_ZROOM);
    const int shell = scene.Add("Shell", GEOMTYPE_ZSTDOBJ, room);
    scene[shell].primitive = WriteShell(prims, collision, false, false, 0xFFFFF0E0);
    scene[shell].nodeFlags = SampleSolidClasses;
    solids.push_back({shell, {0, 0, 0}});
    for (int n = 0; n < players; ++n) {
      cameras.push_back(scene.Add(SampleArena::CameraNames[n], 0x400003, room));
      scene[cameras[n]].position = SampleArena::HeroAt[n] + ZVec3{0, 170, 80.0f * Ahead(n)};
      gameCameras.push_back(std::make_unique<SampleLevelCamera>(scene, cameras[n]));
    }
    for (int n = 0; n < SampleArena::Bunkers; ++n) {
      const int bunker = bunkers[n] = scene.Add(SampleArena::BunkerNames[n], ZBoxPrimitive::TypeId, room);
      scene[bunker].position = SampleArena::BunkerAt[n];
      scene[bunker].nodeFlags = ZBaseGeom::Hidden;
      scene[bunker].routines = {{"ZGEOM_MP_CheckInsideHill", 0.0f}};
      scene[bunker].properties = BunkerProperties();
    }
    const int lamp = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, room);
    scene[lamp].primitive =
        prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFFE8C8, 1.0f, 150, 1100));
    scene[lamp].position = {0, 260, 0};
    scene[lamp].properties = LightProperties(false, false);
    lit.push_back(lamp);
    const int environment = scene.Add("Environment", GEOMTYPE_ZENVIRONMENT);
    scene[environment].primitive = WriteAmbientLight(prims);
    scene[environment].properties = LightProperties(true);
  }

  // -1 for a player starting on the room's south side, 1 on its north side.
  static float Ahead(int player) { return SampleArena::HeroAt[player].z < 0 ? -1.0f : 1.0f; }

  // Players on the south side (1 and 4) face north, those on the north side (2 and 3) south, each
  // along his side of the room towards the bunkers.
  static ZMat3 Facing(int player) {
    const float z = Ahead(player);
    return ZMat3{{{0, 0, z}, {0, 1, 0}, {z, 0, 0}}};
  }

  // A spawn point stands in each corner, where its hero starts; each team's list at the scene's root
  // names the corners of its side.
  void AddSpawnPoints() {
    for (int n = 0; n < SampleArena::MaxPlayers; ++n) {
      spawnPoints[n] = scene.Add(SampleArena::SpawnPointNames[n], GEOMTYPE_ZGROUP, room);
      scene[spawnPoints[n]].position = SampleArena::HeroAt[n];
      scene[spawnPoints[n]].matrix = Facing(n);
    }
    for (int team = 0; team < SampleArena::Teams; ++team)
      spawnLists[team] = scene.Add(SampleArena::SpawnListNames[team], ZLIST::TypeId);
  }

  void AddHeroes(const std::vector<u8>& animDirectory) {
    const int group = scene.Add(SampleLevelNames::CharactersName, GEOMTYPE_ZGROUP);
    characters = ActorWriter::WriteKit(scene, prims, animDirectory, SampleLevelNames::RoleTextures, group);
    characters.soundSet = s32(sounds.characters);
    characters.armoury.rifleSoundSet = sounds.rifle;
    // A split-screen hero takes his team's primary weapon into his hands as he starts and after each
    // respawn: the rifle is the east team's kind, and this binding makes it the west team's too.
    westRifleBinding = scene.Add("WestRifleBinding", GEOMTYPE_ZGROUP, characters.armoury.bindings);
    scene[westRifleBinding].routines = {{"InventoryBinding", 0.0f}};
    for (int n = 0; n < players; ++n) {
      heroes.push_back(
          ActorWriter::Hero(scene, characters, group, SampleArena::HeroNames[n], SampleArena::HeroAt[n]));
      // Each player drives his hero through its aiming helper and his own action map.
      scene[heroes[n]].routines.push_back({"ZGEOM_ZCamHelper", 0.0f});
      scene[heroes[n]].routines.push_back({"ZGEOM_ZActionControlMap", 0.0f});
      scene[heroes[n]].matrix = Facing(n);
      scene[heroes[n]].script = SampleArenaScript::HeroBlock();
      lit.push_back(heroes[n]);
      huds.push_back(std::make_unique<SampleSceneHud>(scene, prims, heroes[n], s32(n + 1),
                                                      SampleLevelNames::TextHeightScale));
      const std::string suffix = n == 0 ? "" : std::to_string(n + 1);
      scene[scene.Find(SampleSceneHud::ControllerPath + suffix)].properties =
          SampleSceneHud::ControllerProperties(sounds.hud, s32(n));
    }
    // The level controller leads back to the menu when the match ends.
    const int level = scene.Add("Level", GEOMTYPE_ZGROUP);
    scene[level].routines = {{"ZGEOM_ZLWLevelController", 0.0f}};
    scene[level].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGroup();
    });
  }

  void AddWindows() {
    windows = std::make_unique<SampleLevelEndWindow>(scene, prims, SampleSceneHud::FontTexture);
    scene[scene.Find("WindowCamera")].name = "EndScreenCam";
    SampleArenaStats::Add(windows->Windows(), scene.Find(SampleLevelEndWindow::SystemName),
                          windows->Window());
  }

  void WriteList(int list, const std::vector<u32>& refs) {
    scene[list].properties = SceneWriter::Block([&refs](DBLKWriter& w) {
      WeaponWriter::WriteRefTab(w, refs);
      w.WriteGroup();
    });
  }

  // Hidden where they stand: a hero who takes a skin takes its mesh, the skin itself is never drawn.
  // Every skin is the heroes' own figure.
  void AddSkins() {
    for (int n = 1; n <= SampleArena::Skins; ++n) {
      const int skin = scene.Add(SampleArena::SkinPrefix + std::to_string(n), GEOMTYPE_ZGROUP);
      const int mesh = scene.Add(SampleArena::SkinMesh, GEOMTYPE_ZGEOM, skin);
      scene[mesh].primitive = characters.figure[int(FigureWriter::Role::Hero)];
      scene[mesh].nodeFlags = ZBaseGeom::Hidden;
    }
  }

  void Finish() {
    std::vector<SceneValueObject> heroValues;
    for (int n = 0; n < players; ++n) heroValues.push_back({SampleArena::HeroValueNames[n], heroes[n]});
    SetCameraDefines(scene, cameras, SampleSceneNames::CameraNear, {}, heroValues);
    for (const auto& camera : gameCameras) camera->Finish(scene);
    for (const auto& hud : huds) hud->Finish(scene);
    windows->Finish();
    GiveLightLists(scene, lit);
    ActorWriter::Finish(scene, characters);
    scene[westRifleBinding].properties =
        WeaponWriter::BindingBlock(scene.GeomRef(characters.armoury.rifle), SampleArena::WestPrimaryKind,
                                   WeaponWriter::RiflePickup, WeaponWriter::RifleMost);
    for (int n = 0; n < players; ++n)
      scene[heroes[n]].properties = HeroWriter::ArmedBlock(
          scene, characters.armoury, CharacterAnimWriter::AnimFile, sounds.hero, s32(n + 1));
    std::vector<u32> refs;
    for (int hero : heroes) refs.push_back(scene.GeomRef(hero));
    WriteList(characterList, refs);
    for (int team = 0; team < SampleArena::Teams; ++team) {
      std::vector<u32> corners;
      for (int n = 0; n < SampleArena::MaxPlayers; ++n)
        if (SampleArena::CornerTeam(n) == team) corners.push_back(scene.GeomRef(spawnPoints[n]));
      WriteList(spawnLists[team], corners);
    }
    FinishController();
    const u32 bunkerRefs[SampleArena::Bunkers] = {scene.GeomRef(bunkers[0]), scene.GeomRef(bunkers[1])};
    if (controller >= 0) scene[controller].script = SampleArenaScript::Block(refs, bunkerRefs);
  }
};

}  // namespace

bool SampleArena::Write(const std::string& projectFolder, int players) {
  if (players < 1 || players > MaxPlayers) return false;
  std::error_code error;
  const std::filesystem::path scenes = std::filesystem::path(projectFolder) / "SCENES";
  std::filesystem::create_directories(scenes, error);
  if (error) return false;
  Arena arena(players);
  arena.AddMatch();
  arena.AddRoom();
  arena.AddSpawnPoints();
  arena.AddOverview();
  arena.sounds = SampleArenaSound::Describe(arena.scene);
  const std::vector<u8> animDirectory =
      AnimDirectory({{HeroWriter::AnimFile, HeroWriter::AnimationSet()},
                     {CharacterAnimWriter::AnimFile, CharacterAnimWriter::AnimationSet()}});
  arena.AddHeroes(animDirectory);
  arena.AddWindows();
  arena.AddSkins();
  SceneWriter& scene = arena.scene;
  scene.SetPart("prm", arena.prims.Part());
  scene.SetPart("tex", SampleTexturePart([](TexturePackWriter& pack) {
                  for (FigureWriter::Role role : FigureWriter::Roles)
                    FigureWriter::AddTexture(pack, role, SampleLevelNames::RoleTextures[int(role)]);
                }));
  scene.SetPart("oct", arena.collision.Part());
  scene.SetPart("rmc", SolidVolumes(scene, arena.solids));
  scene.SetPart("loc", LocalePart());
  scene.SetPart("anm", animDirectory);
  arena.Finish();
  return scene.Write(scenes.string(), Name) && SampleArenaScript::Write(projectFolder, players) &&
         SampleScreenFader::WriteScript(projectFolder);
}
