#include "tools/samplescene/common/samplesquadscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scriptasm/ppoassembler.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the script calls.
constexpr u16 GetSceneIntMethod = 1;  // Scene_If
constexpr u16 SendMessageToObjectMethod = 37;
constexpr u16 GetSceneRefMethod = 18;  // Geom_If
constexpr u16 SetMoveTypeMethod = 7;   // Actor_If
constexpr u16 MoveToMethod = 8;
constexpr u16 MoveToSceneLocationMethod = 12;
constexpr u16 BeamToRefMethod = 14;
constexpr u16 SetFollowHeroMethod = 97;      // LWActor_If
constexpr u16 StackIndexMethod = 1;          // the current event's arguments
constexpr u16 AddFormationMemberMethod = 9;  // LWTools_If
constexpr u16 ResetFormationMemberMethod = 11;
constexpr u16 GetCharismaLevelMethod = 21;
constexpr u16 GetFollowerCountMethod = 22;
constexpr float IdleInterval = 3600.0f;

// The events the script handles, as the game's script interface declares them: two integers, then
// a point (the follow slot, or where to hold).
constexpr const char* FollowEvent = "FollowUpdate";
constexpr const char* StayEvent = "friendly_stay";
// The stay order of a hero whose camera points (an armed hero aims): hold at the point aimed at.
constexpr const char* DefendEvent = "friendly_defend";
constexpr const char* FormEvent = "friendly_form";
// The argument of the follow mode, and the first of the point.
constexpr s32 ModeArgument = 0;
constexpr s32 PointArgument = 2;
// The follow mode of a follower far behind (or of a sneaking hero): it runs.
constexpr s32 CatchUpMode = 2;
// The formation's target: a point, the way to face, the distance to it and the leader's stance.
constexpr const char* PlaceEvent = "Msg_FormationControl_UpdatePos";
constexpr s32 PlaceDistanceArgument = 6;

class SquadScript {
 public:
  explicit SquadScript(bool inFormation) : m_s(inFormation ? "SampleDepotSquad" : "SampleSquad") {
    m_s.SetCurrentEventSlot(m_event = m_s.DataWord());
    m_s.SetControlWordSlot(m_s.DataWord());
    m_actor = OwnInterface("Actor_If");
    m_lwActor = OwnInterface("LWActor_If");
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_hero = m_s.DataWord();
    // In formation the member holds from the start: the level's opening walks it in to its place.
    m_holding = m_s.DataWord(inFormation ? 1 : 0);
    for (const char* event : {FollowEvent, StayEvent, DefendEvent, FormEvent})
      m_s.DeclareEvent(event, {"Int", "Int", "Float", "Float", "Float"});
    if (inFormation) {
      m_place = ImportedWord(m_s, SampleSquadScript::PlaceName);
      m_s.DeclareEvent(PlaceEvent, {"Float", "Float", "Float", "Float", "Float", "Float", "Float", "Int"});
      for (const char* event : {SampleSquadScript::WalkInEvent, SampleSquadScript::InPlaceEvent})
        m_s.DeclareEvent(event, {});
    }
    Label entry = m_s.NewLabel(), main = m_s.NewLabel();
    Label follow = m_s.NewLabel(), stay = m_s.NewLabel(), form = m_s.NewLabel();
    Label walkIn = m_s.NewLabel(), inPlace = m_s.NewLabel();
    m_s.SetEntry(entry);
    // In formation the member goes to the places the formation gives, never to the hero's follow slots.
    std::vector<PpoHandler> handlers = {{inFormation ? PlaceEvent : FollowEvent, follow},
                                        {StayEvent, stay},
                                        {DefendEvent, stay},
                                        {FormEvent, form}};
    if (inFormation) {
      handlers.push_back({SampleSquadScript::WalkInEvent, walkIn});
      handlers.push_back({SampleSquadScript::InPlaceEvent, inPlace});
    }
    m_s.State("Main", main, {.handlers = handlers});
    m_s.Bind(entry);
    m_s.Op(STARTSTATE).Code(main).Op(END);
    m_s.Bind(main);
    Recruit(inFormation);
    Label idle = m_s.Here();
    m_s.Op(SLEEPI).S32(1).F32(IdleInterval);
    m_s.Op(JMP).Code(idle);

    // A follow slot or a place: run to when far behind, else walked to; not while holding.
    m_s.Bind(follow);
    Label done = m_s.NewLabel(), walk = m_s.NewLabel(), go = m_s.NewLabel();
    Load(m_holding);
    m_s.Op(JT).Code(done).S32(1);
    if (inFormation) {
      EventArgument(PlaceDistanceArgument);
      m_s.Op(PUSHF).F32(SampleSquadScript::RunDistance).Op(GTF);
    } else {
      EventArgument(ModeArgument);
      m_s.Op(PUSHI).S32(CatchUpMode).Op(EQI);
    }
    m_s.Op(JF).Code(walk).S32(1);
    m_s.Op(PUSHS).U16(m_s.String("Run"));
    m_s.Op(JMP).Code(go);
    m_s.Bind(walk);
    m_s.Op(PUSHS).U16(m_s.String("Walk"));
    m_s.Bind(go);
    CallOn(m_actor, "SetMoveType", SetMoveTypeMethod, CallWord(0, 1));
    WalkToEventPoint(inFormation ? 0 : PointArgument);
    m_s.Bind(done);
    m_s.Op(YIELD);

    // Stay: hold at the order's point.
    m_s.Bind(stay);
    m_s.Op(PUSHI).S32(1);
    Store(m_holding);
    m_s.Op(PUSHS).U16(m_s.String("Walk"));
    CallOn(m_actor, "SetMoveType", SetMoveTypeMethod, CallWord(0, 1));
    WalkToEventPoint(PointArgument);
    m_s.Op(YIELD);

    // Form: follow again from the next slot on; in formation the places are laid out anew at once.
    m_s.Bind(form);
    m_s.Op(PUSHI).S32(0);
    Store(m_holding);
    if (inFormation) CallTools("ResetFormationMember", ResetFormationMemberMethod, CallWord(0, 2, true));
    m_s.Op(YIELD);
    if (!inFormation) return;

    // Walk in: walk to the member's place, still holding.
    m_s.Bind(walkIn);
    m_s.Op(PUSHS).U16(m_s.String("Walk"));
    CallOn(m_actor, "SetMoveType", SetMoveTypeMethod, CallWord(0, 1));
    Load(m_place);
    CallOn(m_actor, "MoveToSceneLocation", MoveToSceneLocationMethod, CallWord(0, 1));
    m_s.Op(YIELD);

    // In place: the opening is over, played out or cut short; the member stands at its place (put
    // there when the walk was cut short) and follows the formation from there.
    m_s.Bind(inPlace);
    Load(m_place);
    CallOn(m_actor, "BeamToRef", BeamToRefMethod, CallWord(0, 1));
    m_s.Op(PUSHI).S32(0);
    Store(m_holding);
    CallTools("ResetFormationMember", ResetFormationMemberMethod, CallWord(0, 2, true));
    m_s.Op(YIELD);
  }

  std::string File() const { return m_s.File(); }

 private:
  u32 OwnInterface(const char* type) {
    u32 word = m_s.DataWord();
    m_s.ReferenceGlobal(word, type);
    return word;
  }
  void Load(u32 slot) { m_s.Op(LOADI).U16(u16(slot)); }
  void Store(u32 slot) { m_s.Op(STOREI).U16(u16(slot)); }
  void CallOn(u32 interfaceWord, const char* method, u16 index, u32 callWord) {
    m_s.Op(CALLNV).U16(u16(interfaceWord)).U16(m_s.String(method)).U16(index).S32(s32(callWord));
  }
  void SendMessage(u32 targetSlot, const char* message, u32 dataSlot) {
    Load(targetSlot);
    m_s.Op(PUSHS).U16(m_s.String(message));
    Load(dataSlot);
    m_s.Op(CALLN)
        .U16(m_s.String("Scene_If"))
        .U16(m_s.String("SendMessageToObject"))
        .U16(SendMessageToObjectMethod)
        .S32(CallWord(0, 3, true));
  }

  // Pushes the hero and the member (and the place, the first free one, with a third argument), then
  // calls the method of "LWTools_If".
  void CallTools(const char* method, u16 index, u32 callWord) {
    Load(m_hero);
    Load(m_self);
    if (callWord == CallWord(1, 3, true)) m_s.Op(PUSHI).S32(0);
    m_s.Op(CALLN).U16(m_s.String("LWTools_If")).U16(m_s.String(method)).U16(index).S32(s32(callWord));
  }

  // The charisma level, the hero's follower list, the HUD's list; in formation the member takes the
  // first free place of the hero's formation too.
  void Recruit(bool inFormation) {
    CallOn(m_geom, "GetSceneRef", GetSceneRefMethod, CallWord(1, 0));
    Store(m_self);
    Label look = m_s.Here(), found = m_s.NewLabel();
    m_s.Op(PUSHS).U16(m_s.String("VanguardGround"));
    m_s.Op(CALLN)
        .U16(m_s.String("Scene_If"))
        .U16(m_s.String("GetSceneInt"))
        .U16(GetSceneIntMethod)
        .S32(CallWord(1, 1, true));
    Store(m_hero);
    Load(m_hero);
    m_s.Op(PUSHI).S32(0).Op(NEI);
    m_s.Op(JT).Code(found).S32(1);
    m_s.Op(SLEEPI).S32(1).F32(SampleSquadScript::HeroInterval);
    m_s.Op(JMP).Code(look);
    m_s.Bind(found);
    m_s.Op(BEGINCRIT);
    m_s.Op(PUSHI).S32(0);
    u32 none = m_s.DataWord();
    Store(none);
    // The level only when the player has no room for a follower: otherwise his charisma stays. One
    // member counts the room the level leaves; of several, each counts the followers already there.
    Label room = m_s.NewLabel();
    m_s.Op(CALLN)
        .U16(m_s.String("LWTools_If"))
        .U16(m_s.String("GetCharismaLevel"))
        .U16(GetCharismaLevelMethod)
        .S32(CallWord(1, 0, true));
    if (inFormation) {
      Load(m_hero);
      m_s.Op(PUSHI).S32(0);  // the wounded count too
      m_s.Op(CALLN)
          .U16(m_s.String("LWTools_If"))
          .U16(m_s.String("GetFollowerCount"))
          .U16(GetFollowerCountMethod)
          .S32(CallWord(1, 2, true));
    } else
      m_s.Op(PUSHI).S32(0);
    m_s.Op(GTI);
    m_s.Op(JT).Code(room).S32(1);
    SendMessage(m_self, SampleSquadScript::CharismaMessage, none);
    m_s.Bind(room);
    Load(m_hero);
    m_s.Op(PUSHI).S32(1);
    CallOn(m_lwActor, "SetFollowHero", SetFollowHeroMethod, CallWord(0, 2));
    SendMessage(m_hero, "LWHero_ActorRecruited", m_self);
    if (inFormation) {
      CallTools("AddFormationMember", AddFormationMemberMethod, CallWord(1, 3, true));
      m_s.Op(POPN).S32(1);
    }
    m_s.Op(ENDCRIT);
  }
  // Walks to the point the current event carries from its argument first on.
  void WalkToEventPoint(s32 first) {
    for (s32 n = first; n < first + 3; ++n) EventArgument(n);
    CallOn(m_actor, "MoveTo", MoveToMethod, CallWord(0, 3));
  }
  // Pushes argument n of the current event.
  void EventArgument(s32 n) {
    m_s.Op(PUSHI).S32(n);
    m_s.Op(CALLNV).U16(u16(m_event)).U16(m_s.String("stackIdx")).U16(StackIndexMethod).S32(CallWord(1, 1));
  }

  PpoAssembler m_s;
  u32 m_event = 0;
  u32 m_actor = 0;
  u32 m_lwActor = 0;
  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_hero = 0;
  u32 m_holding = 0;
  u32 m_place = 0;
};

}  // namespace

std::string SampleSquadScript::File(bool inFormation) { return SquadScript(inFormation).File(); }

bool SampleSquadScript::Write(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, FileName, File());
}

bool SampleSquadScript::WriteInFormation(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, FormationFileName, File(true));
}

std::vector<u8> SampleSquadScript::FormationBlock(u32 place) {
  return SampleScriptBlock(FormationFileName, {{PlaceName, place}});
}

void SampleSquadScript::Add(SceneWriter& scene, ActorWriter::Kit& kit, int member, bool inFormation) {
  const u32 trigger = scene.AddMessage(CharismaMessage);
  scene[member].script = SceneWriter::Block(
      [inFormation](DBLKWriter& w) { w.WriteString(inFormation ? FormationFileName : FileName); });
  scene[member].routines.push_back({"ZGEOM_ZCharisma", 0.0f});
  kit.squadRoutineSections = [trigger](DBLKWriter& w) {
    w.WriteLong(CharismaPoints);
    w.WriteMsg(trigger);
    w.WriteGroup();
  };
}
