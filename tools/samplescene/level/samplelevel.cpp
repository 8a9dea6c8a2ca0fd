#include "tools/samplescene/level/samplelevel.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "tools/samplescene/common/sampleguardscript.h"
#include "tools/samplescene/common/sampleheroscript.h"
#include "tools/samplescene/common/samplelevelcamera.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenepathfinder.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenesound.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplesquadscript.h"
#include "tools/samplescene/common/samplesubzoneend.h"
#include "tools/samplescene/level/samplelevelhazards.h"
#include "tools/samplescene/level/samplestorefueldepot.h"
#include "tools/samplescene/level/sampletutorial.h"
#include "tools/samplescene/level/sampleweaponstock.h"
#include "tools/scenewriter/actorwriter.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/particlewriter.h"
#include "tools/scenewriter/pathfinderwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"
#include "tools/scenewriter/weaponflashwriter.h"

namespace {

using namespace SampleRooms;

constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
constexpr ZVec3 CameraAt = {-120, 170, -330};

// Everything the scene's objects name, written into one primitive part.
struct LevelPrimitives {
  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  u32 hallShell, yardShell, storeShell, door, kit, ammo;
  u32 hallGate, yardBackGate, yardFrontGate, storeGate;
  u32 lamp, ambient;
};

// A panel that fills the doorway, its bottom on the floor.
u32 WriteDoorPanel(PrimBufferWriter& prims, ObjectCollisionWriter& collision) {
  SampleMesh panel;
  panel.Box({0, 0, 0}, {DoorHalfWidth, DoorHeight / 2, 4}, 0xFF906030);
  return panel.Write(prims, 0, &collision);
}

LevelPrimitives WritePrimitives() {
  LevelPrimitives out;
  out.hallShell = WriteShell(out.prims, out.collision, true, false, 0xFFFFF0E0);
  out.yardShell = WriteShell(out.prims, out.collision, true, true, 0xFFE0E8FF);
  out.storeShell = WriteShell(out.prims, out.collision, false, true, 0xFFE8FFE0);
  out.door = WriteDoorPanel(out.prims, out.collision);
  SampleMesh kit;
  kit.Box({0, 0, 0}, {16, 8, 10}, 0xFFE8E8E8);
  kit.Box({0, 8, 0}, {10, 1, 3}, 0xFFD02020);  // the cross on its lid
  kit.Box({0, 8, 0}, {3, 1, 8}, 0xFFD02020);
  out.kit = kit.Write(out.prims, 0);
  SampleMesh ammo;
  ammo.Box({0, 0, 0}, {12, 6, 8}, 0xFF405030);
  out.ammo = ammo.Write(out.prims, 0);
  out.hallGate = WriteGateQuad(out.prims);
  out.yardBackGate = WriteGateQuad(out.prims);
  out.yardFrontGate = WriteGateQuad(out.prims);
  out.storeGate = WriteGateQuad(out.prims);
  out.lamp = out.prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFFE8C8, 1.0f, 150, 1100));
  out.ambient = WriteAmbientLight(out.prims);
  return out;
}

// The walkable space ------------------------------------------------------------------------------

// The floors span x -400 .. 400 and z -400 .. 2000 in cells of 50 on one layer just below the floor,
// so a character standing on it (searched from 30 above its feet) finds its cell below.
constexpr float CellSize = 50.0f;
constexpr float MinZ = SampleLevel::HallAt.z - HalfRoom, MaxZ = SampleLevel::StoreAt.z + HalfRoom;
constexpr int ResX = int(2 * HalfRoom / CellSize), ResY = int((MaxZ - MinZ) / CellSize);
constexpr int Row(float z) { return int((z - MinZ) / CellSize); }
constexpr int DoorwayFirst = int((HalfRoom - DoorHalfWidth) / CellSize);
constexpr int DoorwayEnd = int((HalfRoom + DoorHalfWidth) / CellSize);
constexpr int HallWall = Row(SampleLevel::HallAt.z + HalfRoom);
constexpr int StoreWall = Row(SampleLevel::YardAt.z + HalfRoom);
static_assert(StoreWall == Row(SampleLevel::DoorLinksAt.z));

// A cell's centre on the floor.
ZVec3 CellFloor(int cx, int cy) {
  return {-HalfRoom + (cx + 0.5f) * CellSize, 0, MinZ + (cy + 0.5f) * CellSize};
}

PathfinderWriter Floors() {
  PathfinderWriter writer(ResX, ResY, 1, {-HalfRoom, -CellSize, MinZ}, {HalfRoom, 0.0f, MaxZ});
  writer.Fill(0, 0, 0, ResX, ResY, 1);
  // The wall between the hall and the yard, open at the doorway.
  writer.Fill(0, HallWall, 0, DoorwayFirst, HallWall + 1, 1, 0);
  writer.Fill(DoorwayEnd, HallWall, 0, ResX, HallWall + 1, 1, 0);
  // The wall between the yard and the store is closed; the door's doorway is crossed by a pathway
  // alone, whose links the door closes and opens.
  writer.Fill(0, StoreWall, 0, ResX, StoreWall + 1, 1, 0);
  const int middle = ResX / 2;
  PathfinderPathwaySpec doorway;
  doorway.ends[0] = {u16(middle), u16(StoreWall - 1), 0};
  doorway.ends[1] = {u16(middle), u16(StoreWall + 1), 0};
  doorway.points[0] = CellFloor(middle, StoreWall - 1);
  doorway.points[1] = CellFloor(middle, StoreWall + 1);
  writer.AddPathway(doorway);
  return writer;
}

// The objects ---------------------------------------------------------------------------------------

// The door's routines' sections: its action (operated within range, it sends the open message to
// the door itself), the pathfinder control that opens the links in the box on that message, the
// key-framed lift that message starts, and the sound of the slide it plays.
std::vector<u8> DoorProperties(u32 door, u32 openMessage, u32 linksBox, u32 sound) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteString("OpenDoor");  // the prompt's locale key
    w.WriteString("");
    w.WriteLong(6);  // operated within range of the object
    w.WriteMsg(openMessage);
    w.WriteGeomRef(door);
    w.WriteLong(0);    // priority
    w.WriteLong(100);  // range
    w.WriteMsg(0);     // no disable message
    w.WriteMsg(0);     // no enable message
    w.WriteLong(0);    // the object is the one named, not the player
    w.WriteLong(1);    // enabled
    w.WriteLong(0);    // no user key
    w.WriteGroup();

    w.WriteMsg(0);  // no toggle
    w.WriteMsg(openMessage);
    w.WriteMsg(0);  // it never closes again
    const u8 box[4] = {u8(linksBox), u8(linksBox >> 8), u8(linksBox >> 16), u8(linksBox >> 24)};
    w.WritePayload(DBLK_GEOMREFTAB, box, sizeof box);
    w.WriteLong(0);  // closed at the start
    w.WriteGroup();

    WriteOneShotKeysSection(w, openMessage);

    SampleLevelSound::WriteDoorSoundSection(w, sound, openMessage);
  });
}

// The lift: up by DoorLift in a second.
MatPosKeys DoorKeys() {
  constexpr u32 Frames = 30;
  MatPosKeys keys{{}, {}, {}, 0, s32(Frames)};
  for (u32 frame = 0; frame <= Frames; ++frame) {
    keys.frames.push_back(frame);
    keys.positions.push_back({0, SampleLevel::DoorLift * float(frame) / float(Frames), 0});
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
}

// The kit's template: carried in one hand, small, without pictures.
std::vector<u8> KitTemplateProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();  // the group's own section is empty
    for (s32 value : {s32(IH_ONEHANDED), s32(ITEMSIZE_SMALL), 0, 0, 0}) w.WriteLong(value);
    w.WriteGroup();
  });
}

std::vector<u8> ItemProperties(u32 itemTemplate) {
  return SceneWriter::Block([itemTemplate](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(itemTemplate);
    w.WriteGroup();
  });
}

std::vector<u8> LocalePart(SampleLevel::Kind kind) {
  LocaleNode root;
  root.Leaf("OpenDoor", "Open the door");
  LocaleNode& items = root.Node("Items").Node("ShortNames");
  items.Leaf(SampleLevel::PickupTemplate, SampleLevel::PickupShortName);
  items.Leaf(WeaponWriter::RifleName, "Rifle");
  items.Leaf(WeaponWriter::AmmoName, "Rifle rounds");
  // The profiles folder's name, which the level's controller asks for as it keeps the profile.
  LocaleNode& menu = root.Node("Menu");
  LocaleNode& help = menu.Node("HelpText");
  help.Leaf("Profiles", "Profiles");
  // The notice of charisma earned, as when the squad member joins.
  help.Leaf("CharismaPoint", SampleSquadScript::CharismaNotice);
  // The pick-up notices: rounds taken from a second rifle (a beaten guard's) and a full inventory.
  help.Leaf("YouPickedUpAmmo1", "One round for the %s");
  help.Leaf("YouPickedUpAmmo2", "%d rounds for the %s");
  help.Leaf("InventoryFull", "No room for that");
  SampleLevelEndWindow::AddHelpLocale(help);
  // The prompt of picking an item up.
  root.Node("AllLevels").Node("Actions").Leaf("Pickup", "Pick up");
  LocaleNode& level = root.Node("SampleLevel");
  level.Leaf("Hall", "The hall");
  level.Leaf("Yard", "The yard");
  level.Leaf("Store", "The store");
  if (kind == SampleLevel::Kind::Tutorial) {
    SampleTutorial::AddLocale(root);
  } else {
    SampleSceneHud::AddLocale(root);
    SampleLevelScript::AddLocale(root);
  }
  SampleLevelEndWindow::AddLocale(menu);
  SampleSubZoneEnd::AddLocale(root);
  if (kind == SampleLevel::Kind::SubZone) SampleStoreFuelDepot::AddLocale(root);
  SampleWeaponStock::AddLocale(root);
  return root.Bytes();
}

struct Level {
  SceneWriter scene;
  LevelPrimitives p = WritePrimitives();
  std::vector<SolidObject> solids;
  int camera = -1, door = -1, doorLinks = -1, kitTemplate = -1, kit = -1, exitBox = -1;
  int script = -1, squaddie = -1, heroIndex = -1, dummy = -1;
  std::vector<int> lamps;
  // Guards A and B first, then the crowd's.
  std::vector<ActorWriter::GuardPlaced> guards;
  ActorWriter::Kit characters;
  SampleLevelSound::Given sounds;
  // The window the level script opens once the objective is met.
  std::unique_ptr<SampleLevelEndWindow> endWindow;
  std::unique_ptr<SampleSubZoneEnd> subZoneEnd;  // played as the hub's sub-zone: the screen it ends on
  std::unique_ptr<SampleTutorial> tutorial;      // played as the tutorial: its acts in place of the script
  std::unique_ptr<SampleLevelCamera> gameCamera;
  std::unique_ptr<SampleWeaponStock> stock;
  std::unique_ptr<SampleLevelHazards> hazards;      // the level alone, without a crowd
  std::unique_ptr<SampleStoreFuelDepot> fuelDepot;  // played as the hub's sub-zone: its second objective
  u32 openMessage = 0;

  void Describe() {
    const int hall = scene.Add(SampleLevel::HallPath, GEOMTYPE_ZROOM);
    const int yard = scene.Add(SampleLevel::YardPath, GEOMTYPE_ZROOM);
    const int store = scene.Add(SampleLevel::StorePath, GEOMTYPE_ZROOM);
    scene[yard].position = SampleLevel::YardAt;
    scene[store].position = SampleLevel::StoreAt;

    camera = scene.Add("Camera", 0x400003, hall);
    scene[camera].position = CameraAt;
    // The game camera: the hero takes it as his own, and it follows him.
    gameCamera = std::make_unique<SampleLevelCamera>(scene, camera);

    auto shell = [&](int room, u32 primitive, ZVec3 roomAt) {
      int index = scene.Add("Shell", GEOMTYPE_ZSTDOBJ, room);
      scene[index].primitive = primitive;
      scene[index].nodeFlags = SampleSolidClasses;
      solids.push_back({index, roomAt});
    };
    shell(hall, p.hallShell, SampleLevel::HallAt);
    shell(yard, p.yardShell, SampleLevel::YardAt);
    shell(store, p.storeShell, SampleLevel::StoreAt);
    AddGatePair(scene, "Gate", hall, yard, p.hallGate, p.yardBackGate);
    AddGatePair(scene, "Gate", yard, store, p.yardFrontGate, p.storeGate);

    openMessage = scene.AddMessage(SampleLevel::DoorOpenMessage);
    door = scene.Add(SampleLevel::DoorName, GEOMTYPE_ZSTDOBJ, yard);
    scene[door].primitive = p.door;
    scene[door].position = SampleLevel::DoorAt;
    // Solid: it stops the hero until it slides up.
    scene[door].nodeFlags = MovingNodeFlags | SampleSolidClasses;
    solids.push_back({door, SampleLevel::YardAt});
    scene[door].routines = {
        {"Action", 0.0f}, {"PathfinderControl", 0.0f}, {"MatPosAnim", 0.0f}, {"PlaySound", 0.0f}};
    doorLinks = scene.Add(SampleLevel::DoorLinksName, ZBoxPrimitive::TypeId, yard);
    scene[doorLinks].position = SampleLevel::DoorLinksAt - SampleLevel::YardAt;
    scene[doorLinks].properties = SampleRooms::BoxProperties(SampleLevel::DoorLinksHalf);
    scene[doorLinks].nodeFlags = ZBaseGeom::Hidden;

    // The action interface binds the action the hero can use now to the use key of the game's
    // action map.
    int actionInterface = scene.Add("CUI", GEOMTYPE_ZGROUP);
    scene[actionInterface].routines = {{"ActionInterface", 0.0f}};
    scene[actionInterface].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();  // the group's own section is empty
      w.WriteString(SampleLevel::UseAction);
      w.WriteString(SampleLevel::UseActionMap);
      w.WriteGroup();
    });

    // The first-aid kit and its template, which lies switched off in the level as templates do.
    kitTemplate = scene.Add(SampleLevel::PickupTemplate, ZItemTemplate::TypeId);
    scene[kitTemplate].nodeFlags = ZBaseGeom::Inactive;
    scene[kitTemplate].properties = KitTemplateProperties();
    kit = scene.Add(SampleLevel::PickupName, ZItem::TypeId, store);
    scene[kit].position = SampleLevel::PickupAt;
    scene[kit].nodeFlags = MovingNodeFlags;
    scene[scene.Add("Box", GEOMTYPE_ZSTDOBJ, kit)].primitive = p.kit;

    exitBox = scene.Add(SampleLevel::ExitBoxName, ZBoxPrimitive::TypeId, store);
    scene[exitBox].position = SampleLevel::ExitBoxAt;
    scene[exitBox].properties = SampleRooms::BoxProperties(SampleLevel::ExitBoxHalf);
    scene[exitBox].nodeFlags = ZBaseGeom::Hidden;

    for (int room : {hall, yard, store}) {
      int lamp = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, room);
      scene[lamp].primitive = p.lamp;
      scene[lamp].position = {0, 260, 0};
      // A room's volume is its shell's: with the lamp's reach the rooms' volumes would overlap and a
      // character would be taken to stand in whichever room comes first.
      scene[lamp].properties = LightProperties(false, false);
      lamps.push_back(lamp);
    }
    int environment = scene.Add("Environment", GEOMTYPE_ZENVIRONMENT);
    scene[environment].primitive = p.ambient;
    scene[environment].properties = LightProperties(true);
    sounds = SampleLevelSound::Describe(scene, yard);
    int pathfinder = scene.Add(SampleScenePathfinder::Name, SampleScenePathfinder::TypeId);
    scene[pathfinder].properties = SampleLevel::PathfinderProperties();
    // The level controller keeps the profile and leads back to the menu when the level ends.
    const int controller = scene.Add("Level", GEOMTYPE_ZGROUP);
    scene[controller].routines = {{"ZGEOM_ZLWLevelController", 0.0f}};
    scene[controller].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGroup();
    });
    // The speech governor: the characters find it as they start and ask it before every line, so it
    // comes before them.
    scene[scene.Add("CharacterControl", GEOMTYPE_ZGROUP)].routines = {{"ZGROUP_CharacterControl", 0.0f}};
    // The shots' fire and smoke, wherever they are fired.
    ParticleWriter::AddController(scene);
  }

  // The characters, their armoury, the ammunition and the level's script, after the walkable space.
  void AddCharacters(const std::vector<u8>& animDirectory, int moreGuards, bool levelScript) {
    const int group = scene.Add(SampleLevel::CharactersName, GEOMTYPE_ZGROUP);
    characters = ActorWriter::WriteKit(scene, p.prims, animDirectory, SampleLevel::RoleTextures, group);
    characters.soundSet = s32(sounds.characters);
    characters.armoury.rifleSoundSet = sounds.rifle;
    squaddie = ActorWriter::SquadMember(scene, characters, group, SampleLevelScript::Squaddie,
                                        SampleLevel::SquaddieAt);
    // It joins the hero's squad at the start and obeys the squad orders.
    SampleSquadScript::Add(scene, characters, squaddie);
    const SampleLevel::Marker* marker = SampleLevel::Markers;
    for (auto [name, at] : {std::pair{SampleLevelScript::GuardA, SampleLevel::GuardAAt},
                            std::pair{SampleLevelScript::GuardB, SampleLevel::GuardBAt}}) {
      guards.push_back(ActorWriter::Guard(scene, characters, group, name, at, marker[0].name,
                                          marker[0].room + marker[0].at, marker[1].name,
                                          marker[1].room + marker[1].at));
      marker += 2;
    }
    for (int n = 0; n < moreGuards; ++n) {
      const std::string name = SampleLevel::CrowdGuardName(n);
      const SampleLevel::CrowdPlace place = SampleLevel::CrowdGuardPlace(n);
      guards.push_back(ActorWriter::Guard(scene, characters, group, name, place.at, name + "_1", place.pointA,
                                          name + "_2", place.pointB));
    }
    const int ammo =
        ActorWriter::AmmoPickup(scene, characters, group, SampleLevel::AmmoName, SampleLevel::AmmoAt);
    scene[ammo].nodeFlags = MovingNodeFlags;
    scene[scene.Add("Box", GEOMTYPE_ZSTDOBJ, ammo)].primitive = p.ammo;
    if (levelScript) script = SampleLevelScript::Add(scene);
    // The hero the HUD placed wears the hero's figure and plays the characters' set, which holds
    // the hero's own animations and those of fighting and hand actions.
    const int hero = scene.Find("Hero", scene.Find("HeroPlace", scene.Find(SampleLevel::HallPath)));
    scene[hero].primitive = characters.figure[int(FigureWriter::Role::Hero)];
    // He faces the doorway to the yard (a character looks against its z axis), and the game camera
    // starts behind him looking that way.
    scene[hero].matrix = ZMat3{{{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}};
    // He carries the rifle and its rounds; his script puts the rifle into his hands.
    HeroWriter::AddInventory(scene, hero);
    SampleHeroScript::Add(scene, hero);
    heroIndex = hero;
    scene[scene.Find(SampleSceneHud::ControllerPath)].properties =
        SampleSceneHud::ControllerProperties(sounds.hud);
  }

  // Skinned figures are lit only through their light lists, and a lamp reaches them only when it
  // has a list too. The characters walk from room to room: the engine renews their lists as they
  // move, so the lists start empty.
  void LightCharacters() {
    std::vector<int> lit = lamps;
    lit.push_back(heroIndex);
    for (const ActorWriter::Kit::Placed& character : characters.characters) lit.push_back(character.index);
    GiveLightLists(scene, lit, LightListRoomFor(u32(lit.size()), u32(guards.size())));
  }

  // Each armed guard's rifle copies the flash light, whose list is made as it starts, and the fight
  // makes lit objects of its own (a crowd of 128 guards wanted a quarter more lists than it has
  // guards): two run-time lists a guard. A lit node's list holds at most ZBaseGeom::MaxLightsPerNode
  // lights and each of them lists the node back: room for both in overflow chunks for every list,
  // beside the room a small level has.
  static LightListRoom LightListRoomFor(u32 litObjects, u32 armedGuards) {
    constexpr u32 RuntimeListsPerGuard = 2;
    constexpr u32 ChunksPerList =
        2 * ((ZBaseGeom::MaxLightsPerNode + ListUser::ChunkEntries - 1) / ListUser::ChunkEntries);
    LightListRoom room;
    room.runtimeLists += RuntimeListsPerGuard * armedGuards;
    room.chunks += ChunksPerList * (litObjects + armedGuards);
    return room;
  }

  void Finish() {
    SetCameraDefines(scene, camera, SampleSceneNames::CameraNear);
    gameCamera->Finish(scene);
    LightCharacters();
    ActorWriter::Finish(scene, characters);
    scene[heroIndex].properties =
        HeroWriter::ArmedBlock(scene, characters.armoury, CharacterAnimWriter::AnimFile, sounds.hero, 1,
                               tutorial ? tutorial->Carried(scene) : std::vector<u32>{});
    for (const ActorWriter::GuardPlaced& guard : guards)
      SampleGuardScript::Finish(scene, guard.guard, guard.markers[0], guard.markers[1]);
    if (script >= 0)
      SampleLevelScript::Finish(scene, script, guards[0].guard, guards[1].guard, exitBox,
                                subZoneEnd ? subZoneEnd->Window() : endWindow->Window());
    endWindow->Finish();
    if (subZoneEnd) subZoneEnd->Finish();
    if (tutorial) tutorial->Finish({heroIndex, squaddie, guards[0].guard, dummy});
    scene[door].properties =
        DoorProperties(scene.GeomRef(door), openMessage, scene.GeomRef(doorLinks), sounds.door);
    GiveKeys(scene, door, DoorKeys());
    scene[kit].properties = ItemProperties(scene.GeomRef(kitTemplate));
    stock->Finish(scene);
    if (hazards) hazards->Finish(scene, heroIndex);
    if (fuelDepot) fuelDepot->Finish(scene);
  }
};

}  // namespace

std::string SampleLevel::CrowdGuardName(int n) { return "CrowdGuard" + std::to_string(n); }

SampleLevel::CrowdPlace SampleLevel::CrowdGuardPlace(int n) {
  // Each floor is a lattice of 14 x 14 places 50 apart, clear of the walls and of guards A and B at
  // the yard's and the store's middle; the guards take the floors in turn and, on each floor, places
  // in a scattered order (97 is prime to 196), so a small crowd is spread as widely as a large one.
  // A guard patrols 150 along x or z about its place.
  constexpr int Side = 14, Places = Side * Side, Stride = 97;
  constexpr float Spacing = 50, Patrol = 75, Reach = HalfRoom - 25;
  const ZVec3 rooms[3] = {HallAt, YardAt, StoreAt};
  const int place = (n / 3 * Stride) % Places;
  auto offset = [&](int cell) { return (float(cell) - (Side - 1) / 2.0f) * Spacing; };
  const ZVec3 local = {offset(place % Side), 0, offset(place / Side)};
  const ZVec3 step = n % 2 ? ZVec3{0, 0, Patrol} : ZVec3{Patrol, 0, 0};
  auto clamp = [&](ZVec3 v) {
    return ZVec3{std::clamp(v.x, -Reach, Reach), 0, std::clamp(v.z, -Reach, Reach)};
  };
  const ZVec3 room = rooms[n % 3];
  return {room + local, room + clamp(local - step), room + clamp(local + step)};
}

std::vector<u8> SampleLevel::PathfinderData() { return Floors().Data(); }

std::vector<u8> SampleLevel::PathfinderProperties() {
  return SampleScenePathfinder::Properties(PathfinderData());
}

bool SampleLevel::Write(const std::string& projectFolder, int moreGuards) {
  return WriteScene(projectFolder, moreGuards, Kind::Level);
}

bool SampleLevel::WriteSubZone(const std::string& projectFolder) {
  return WriteScene(projectFolder, 0, Kind::SubZone);
}

bool SampleLevel::WriteTutorial(const std::string& projectFolder) {
  return WriteScene(projectFolder, 0, Kind::Tutorial);
}

bool SampleLevel::WriteScene(const std::string& projectFolder, int moreGuards, Kind kind) {
  std::error_code error;
  const bool subZone = kind == Kind::SubZone;
  std::string name = subZone                  ? SampleSubZoneEnd::Scene
                     : kind == Kind::Tutorial ? SampleTutorial::Scene
                                              : Name;
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::filesystem::path path = std::filesystem::path(projectFolder) / "SCENES" / name;
  const std::filesystem::path scenes = path.parent_path();
  std::filesystem::create_directories(scenes, error);
  if (error) return false;
  Level level;
  level.Describe();
  // The level is played in small windows too, where the display halves its texts' height: its letters
  // are drawn twice as tall to stay readable there.
  SampleSceneHud hud(level.scene, level.p.prims, SampleSceneNames::CameraStart::Hall,
                     SampleLevel::TextHeightScale);
  const std::vector<u8> animDirectory =
      AnimDirectory({{HeroWriter::AnimFile, HeroWriter::AnimationSet()},
                     {CharacterAnimWriter::AnimFile, CharacterAnimWriter::AnimationSet()}});
  level.AddCharacters(animDirectory, moreGuards, kind != Kind::Tutorial);
  level.endWindow =
      std::make_unique<SampleLevelEndWindow>(level.scene, level.p.prims, SampleSceneHud::FontTexture);
  SceneWriter& scene = level.scene;
  if (subZone) {
    level.subZoneEnd = std::make_unique<SampleSubZoneEnd>(scene, level.p.prims, SampleSceneHud::FontTexture,
                                                          scene.Find(SampleLevelEndWindow::SystemName));
    level.fuelDepot = std::make_unique<SampleStoreFuelDepot>(scene, level.p.prims, level.p.collision,
                                                             level.solids, scene.Find(StorePath), StoreAt,
                                                             level.characters.armoury.bindings);
  }
  if (kind == Kind::Tutorial) {
    level.tutorial = std::make_unique<SampleTutorial>(scene, level.p.prims, SampleSceneHud::FontTexture,
                                                      scene.Find(SampleLevelEndWindow::SystemName),
                                                      level.characters.armoury.bindings);
    level.dummy = ActorWriter::Dummy(scene, level.characters, scene.Find(CharactersName),
                                     SampleTutorial::DummyName, SampleTutorial::DummyAt);
  }
  level.stock =
      std::make_unique<SampleWeaponStock>(scene, level.p.prims, level.characters.armoury,
                                          scene.Find(HallPath), scene.Find(SampleLevelEndWindow::SystemName));
  // The crowd measures the game at scale: hazards would thin it as it patrols.
  if (kind == Kind::Level && moreGuards == 0)
    level.hazards = std::make_unique<SampleLevelHazards>(scene, level.p.prims, scene.Find(HallPath));
  scene.SetPart("prm", level.p.prims.Part());
  scene.SetPart("tex", SampleTexturePart([](TexturePackWriter& pack) {
                  for (FigureWriter::Role role : FigureWriter::Roles)
                    FigureWriter::AddTexture(pack, role, SampleLevel::RoleTextures[int(role)]);
                  ParticleWriter::AddSpotTexture(pack, WeaponFlashWriter::SpotTexture);
                }));
  scene.SetPart("oct", level.p.collision.Part());
  scene.SetPart("rmc", SolidVolumes(scene, level.solids));
  scene.SetPart("loc", LocalePart(kind));
  scene.SetPart("anm", animDirectory);
  level.Finish();
  hud.Finish(scene);
  return scene.Write(scenes.string(), path.filename().string()) &&
         SampleSceneSound::WriteStreamFile(projectFolder) && SampleLevelScript::Write(projectFolder) &&
         SampleGuardScript::Write(projectFolder) && SampleSquadScript::Write(projectFolder) &&
         SampleHeroScript::Write(projectFolder) && SampleScreenFader::WriteScript(projectFolder);
}
