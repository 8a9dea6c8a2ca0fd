// The squad member's compiled script and what the scene gives the squad member for it.
//
// At the start the member joins the hero's squad: it waits for the player's object (the scene value
// "VanguardGround"), earns the player one charisma level when his HUD has none, so that it has room
// for the member (the charisma routine Add gives the member pays it; a player with a level keeps
// his charisma as it is), becomes the hero's follower (it hears his follow slots)
// and tells the hero it was recruited (the HUD lists it, so the squad-order keys reach it).
//
// Then it obeys the squad orders: while following it walks to each follow slot the hero sends; the
// stay order makes it walk to the order's point and hold there, whatever slots come; the form order
// makes it follow again. Whether it holds is script data, so a saved game keeps the order.
//
// In formation (the depot's squad) the member also takes the first free place of the hero's formation
// as it joins, and walks to the places the formation sends (running to one farther than RunDistance)
// instead of the follow slots; it pays a charisma level whenever the hero's HUD has no room left, so
// that each member of a squad finds room; the form order has the formation lay out its places anew.
// It holds from the start, away from the formation's place, until the level's opening sequence walks
// it in (WalkInEvent: it walks to the place its script block names, PlaceName) and, as the sequence
// ends (InPlaceEvent), stands at that place, put there when the walk was cut short, and follows from
// there.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/scenewriter/actorwriter.h"

struct SampleSquadScript {
  static constexpr const char* FileName = "SCRIPTS\\SampleSquad.ppo";
  static constexpr const char* FormationFileName = "SCRIPTS\\SampleDepotSquad.ppo";
  static constexpr float RunDistance = 300.0f;
  // The message the script sends its own object to earn the charisma level, and its points.
  static constexpr const char* CharismaMessage = "SampleSquad_Recruit";
  static constexpr s32 CharismaPoints = 100;
  // The notice of charisma earned (the level's "Menu/HelpText/CharismaPoint").
  static constexpr const char* CharismaNotice = "+%d charisma";
  // In formation: the events of the level's opening sequence (messages the game hands its scripts),
  // and the name of the member's place in its script block.
  static constexpr const char* WalkInEvent = "CutSequence_Start";
  static constexpr const char* InPlaceEvent = "CutSequence_End";
  static constexpr const char* PlaceName = "Place";
  // Seconds between two looks for the player's object at the start.
  static constexpr float HeroInterval = 0.1f;

  static std::string File(bool inFormation = false);
  static bool Write(const std::string& projectFolder);
  static bool WriteInFormation(const std::string& projectFolder);
  // Gives the squad member (ActorWriter::SquadMember's index) the script and the charisma routine.
  // Call before ActorWriter::Finish, which writes the routine's section after the member's own. In
  // formation the script block names the member's place: write it with FormationBlock once every
  // object is in the scene.
  static void Add(SceneWriter& scene, ActorWriter::Kit& kit, int member, bool inFormation = false);
  static std::vector<u8> FormationBlock(u32 place);
};
