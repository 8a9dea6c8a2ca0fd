// Shared set-up of the hero's action-state suites (close combat, flag, gun, gate, manhole, C4): the
// action suites' hero at the origin facing +z, its animations made in memory (each 25 frames a
// second with the frame count the test gives) and what it plays written down; a HUD that writes
// down the action progress it is told and its notices; the level's character list with its entity
// tracker; and the engine clock, which the tests set.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/zanimfile.h"
#include "tests/lwbackground/heroactiontestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

// Animation headers by name: only their name, frame range and frame rate are filled in.
class AnimBook {
 public:
  static constexpr s32 FrameRate = 25;
  const ZAnimRecord* Add(const std::string& name, s32 frames);
  // Null for a name never added.
  const ZAnimRecord* Find(const char* name) const;
  // "" for null or a header of no name here.
  std::string NameOf(const ZAnimRecord* header) const;

 private:
  std::map<std::string, std::vector<u8>> m_records;
};

// The hero with its animations from the book, the animations it plays and its stops written down
// (nothing plays: the hero has no skeleton).
class StateHero : public ActionHero {
 public:
  static constexpr u32 TypeId = 0x2F0EE0;
  using ActionHero::ActionHero;
  const ZAnimRecord* FindActionAnim(const char* name) override { return book ? book->Find(name) : nullptr; }
  void GetAnimInfo(ZPlayerAnimInfo* info) override;
  ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32, float, float, float) override {
    played.push_back(book ? book->NameOf(header) : "");
    return nullptr;
  }
  void StopAnims(bool) override { stops++; }
  // The carried items the test gives by kind, else the inventory's.
  ZItem* FindInventoryItem(s32 kind) override {
    auto found = carried.find(kind);
    return found != carried.end() ? found->second : ActionHero::FindInventoryItem(kind);
  }
  std::map<s32, ZItem*> carried;
  AnimBook* book = nullptr;
  std::vector<std::string> played;
  int stops = 0;
};

// Writes down the progress shown ("show", "hide") and its values, and the notices.
class ProgressHud : public ActionHud {
 public:
  void SetActionProgressMode(u8 mode) override {
    shown.push_back(mode ? "show" : "hide");
    ZGameOSD::SetActionProgressMode(mode);
  }
  void SetActionProgress(float value) override {
    values.push_back(value);
    ZGameOSD::SetActionProgress(value);
  }
  void ShowNotice(const char* text, u32, s32) override { notices.push_back(text ? text : ""); }
  std::vector<std::string> shown;
  std::vector<float> values;
  std::vector<std::string> notices;
};

class HeroStateTest : public HeroActionTest {
 protected:
  static constexpr ZTime Start = 10 * 1024;

  HeroStateTest();
  ~HeroStateTest() override;

  // The hero at the position facing +z (its -r0), set up as the single player's, the book its own.
  StateHero* StartStateHero(const ZVec3& position = {});
  ZMat3 HeroMat();
  ZVec3 HeroPos();
  // The clock at the frame (25 a second) counted from Start.
  // Rounded up to the next tick, so that the state sees at least the frame.
  void AtFrame(float frame) {
    system->SetEngineTime(Start + ZTime(std::ceil(double(frame) * 1024.0 / AnimBook::FrameRate)));
  }
  // Polls the state as the driver does, resolves the frame's prompt, presses use and polls again:
  // whether it takes control then.
  template <class State>
  bool Choose(State& state) {
    state.TryEnter(HeroMat(), HeroPos(), {});
    hero->ResolveContextAction();
    hero->SetActionButton(true);
    const bool taken = state.TryEnter(HeroMat(), HeroPos(), {});
    hero->SetActionButton(false);
    return taken;
  }
  // An item of a new template of the name, in the hero's hand.
  ZItem* HeldItem(const char* templateName);
  // A list below the root, published under its name.
  ZLIST* List(const char* name);
  // A character of the team the level's tracker knows (StartTracking takes them in).
  RecordingActor* Character(const char* name, const ZVec3& position, s32 team = 1);
  bool StartTracking();

  AnimBook book;
  ProgressHud progress;
  StateHero* stateHero = nullptr;
  ZLIST* tracked = nullptr;
};
