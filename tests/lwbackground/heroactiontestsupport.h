// Shared set-up of the hero's message and context-action suites: the single player's hero below its
// group on a running scene with the game data, the action interface "CUI" as a geom that writes
// down what it is told, a HUD for player 1 that records its prompts and carries a geom of its own,
// and object actions attached to geoms at given places.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "engine/eventsbase/action.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

// The hero with its context steps reachable and its item requests written down instead of sent
// ("pickup Crate", "button Switch").
class ActionHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0EC0;
  using ZLWHERO::ResolveContextAction;
  using ZLWHERO::SearchContextAction;
  using ZLWHERO::TalkAndGiveHealthStep;
  using ZLWHERO::ZLWHERO;
  void SendPickupItem(ZGEOM* item) override { requests.push_back(std::string("pickup ") + item->GetName()); }
  void SendPushButton(ZItem* item) override;
  std::vector<std::string> requests;
};

// What "CUI" is told: "MSG_ADDACTION <name> <prio> <notify geom> <message> <handle>" or
// "MSG_REMOVEACTION <name>"; the payload's fields as it reads them.
class CuiRecorder : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
  static std::vector<std::string> heard;
};

// Records the prompts it shows ("text" or "text!" when shown as changed) and everything its own geom
// hears.
class ActionHud : public LevelHud {
 public:
  void ShowActionPrompt(const char* text, u8 withSound) override {
    prompts.push_back(std::string(text) + (withSound ? "!" : ""));
  }
  ZGEOM* GetOwnerGeom() override { return owner; }
  std::vector<std::string> prompts;
  ZGEOM* owner = nullptr;
};

class HeroActionTest : public LevelControllerTest {
 protected:
  HeroActionTest();
  ~HeroActionTest() override;

  // The hero at the origin facing +z, reset and initialised as a scene starts it.
  ActionHero* StartHero();
  // An action of the type on a new geom of the class at the position, in the hero's item range.
  CAction* ActionAt(const char* name, const char* className, const ZVec3& position, s32 type,
                    const char* text = "Use", s32 priority = 0);
  // The locale's "Menu/UseActions" texts as the scene's locale.
  void SetPromptTexts(const std::vector<std::pair<std::string, std::string>>& texts);
  // Asks the hero "CanOperateObject" about the handle; the answer word.
  uword AskCanOperate(uword handle);
  void Send(const char* message, uword data = 0) {
    hero->ReceiveMessage(EngineMessageId(message), data, nullptr);
  }
  ZGEOM* Find(const char* name) { return root->FindChild(name); }

  ActionHud actionHud;
  ActionHero* hero = nullptr;
  ZGEOM* cui = nullptr;
};
