// The input-action runtime: bindings, activation modes, sequences, groups, dependencies, locks,
// definitions and the saved state, driven by synthetic devices frame by frame.
#include <cstring>
#include <string>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/clistactionscommand.h"
#include "engine/system/zcontrolshortcut.h"
#include "platform/win/pwinkeys.h"
#include "tests/system/inputfixture.h"

namespace {

// The text "0" stands for none in the key and dependency fields. The order is name, mode, keys,
// keys that must be up, actions that must be active, actions that must not be active, flags.
ZInputActionDesc Hold(const char* name, const char* keys, const char* notKeys = "0",
                      const char* depends = "0", const char* notDepends = "0", u32 flags = 0) {
  return {name, ACTIVATION_HOLD, keys, notKeys, depends, notDepends, flags};
}

// Leaves out blocking keys, dependencies and flags, so that only the activation mode decides when
// the action is active.
ZInputActionDesc Mode(const char* name, s32 mode, const char* keys) {
  return {name, mode, keys, "0", "0", "0", 0};
}

// The steps travel in the dependency field, joined by ">", and the flag tells the runtime to read
// them as keys in order. The action has no keys of its own.
ZInputActionDesc Sequence(const char* name, const char* steps) {
  return {name, ACTIVATION_NONE, "0", "0", steps, "0", ACTIONDESC_SEQUENCE};
}

// Uses the same field as a sequence, but the flag makes the text a list of action names joined by
// "+".
ZInputActionDesc Group(const char* name, const char* members) {
  return {name, ACTIVATION_NONE, "0", "0", members, "0", ACTIONDESC_GROUP};
}

}  // namespace

TEST_F(InputTest, ComboWithNotKeyIsActiveOnlyWhileBothKeysAreHeldAndControlIsUp) {
  StartStandard();
  AddMap("Debug", {Hold("ToggleT1Display", "K_F9+K_LSHIFT", "K_LCONTROL")});
  // Each step: the key that changes and whether the action is active afterwards.
  struct Step {
    unsigned key;
    bool down;
    bool active;
  };
  // The rows press the keys in different orders. In the last one Control's release alone activates
  // the action, because F9 and Shift are already down.
  const Step steps[] = {
      {DIK_F9, true, false},       {DIK_LSHIFT, true, true}, {DIK_LCONTROL, true, false},
      {DIK_LCONTROL, false, true}, {DIK_F9, false, false},   {DIK_LSHIFT, false, false},
      {DIK_LCONTROL, true, false}, {DIK_F9, true, false},    {DIK_LSHIFT, true, false},
      {DIK_LCONTROL, false, true},
  };
  for (const Step& step : steps) {
    // Key only changes the synthetic device; the actions learn of it in Frame, so each check
    // follows a Frame.
    Key(step.key, step.down);
    Frame();
    EXPECT_EQ(Active("ToggleT1Display"), step.active) << std::hex << step.key << " " << step.down;
  }
}

// Control held for Ctrl+S and the S pressed with it are the shortcut's: what Control or S does alone
// lets go of that press (a quick save neither crouches nor steps back), while actions that need more
// than Control carry on.
TEST_F(InputTest, AControlShortcutTakesControlsPressFromWhatControlDoesAlone) {
  StartStandard();
  // Crouch needs Control alone, Combo needs Control and A, and Back needs S alone, so a Ctrl+S
  // should take the press from the first and the last but not from Combo.
  AddMap("Play", {Hold("Crouch", "K_LCONTROL"), Hold("Combo", "K_LCONTROL+K_A"), Hold("Back", "K_S")});
  const auto withdrawn = [&](const char* name) { return actions->IsWithdrawn(actions->FindAction(name)); };
  // This marks the virtual key in the system's key records, while Key feeds the device behind the
  // actions. A Ctrl+S needs both here: the records for ControlShortcut, the device for Back.
  const auto press = [&](int virtualKey) {
    system->PressKey(system->GetKeyRecord(virtualKey), KEYREC_DOWN | KEYREC_PRESSED);
  };
  Key(DIK_LCONTROL, true);
  Key(DIK_A, true);
  Frame();
  EXPECT_TRUE(Active("Crouch"));
  // A key pressed without Control is no shortcut.
  press('S');
  EXPECT_FALSE(ControlShortcut(system, 'S'));
  EXPECT_TRUE(Active("Crouch"));

  press(VK_CONTROL);
  press('S');
  Key(DIK_S, true);
  Frame();
  // This is more than a question: when the answer is yes, the presses of Control and S are
  // withdrawn from Crouch and Back. The checks on the actions therefore have to come after it.
  EXPECT_TRUE(ControlShortcut(system, 'S'));
  EXPECT_FALSE(Active("Crouch"));
  EXPECT_TRUE(withdrawn("Crouch"));
  EXPECT_TRUE(Active("Combo"));
  EXPECT_FALSE(withdrawn("Combo"));
  EXPECT_FALSE(Active("Back"));
  EXPECT_TRUE(withdrawn("Back"));
  // A withdrawal lasts until its own key is pressed anew. S is released and pressed again, so Back
  // returns, while Control has been down all along and Crouch stays off.
  Key(DIK_S, false);
  Frame();
  EXPECT_FALSE(Active("Crouch")) << "Control is still held";
  Key(DIK_S, true);
  Frame();
  EXPECT_TRUE(Active("Back")) << "the next press is S's own";
  Key(DIK_S, false);

  // Let go, the press stays the shortcut's (a release action bound to Control would not fire)...
  Key(DIK_LCONTROL, false);
  Frame();
  EXPECT_TRUE(withdrawn("Crouch"));
  EXPECT_FALSE(Active("Crouch"));
  // ...until Control is pressed again.
  Key(DIK_LCONTROL, true);
  Frame();
  EXPECT_TRUE(Active("Crouch")) << "the next press is Control's own";
  EXPECT_FALSE(withdrawn("Crouch"));
}

// A shortcut is the key pressed with Control held in the same frame: a key pressed alone frames
// before (S walking back, L, F12) makes no shortcut of a later Control (crouch).
TEST_F(InputTest, AKeyPressedBeforeControlMakesNoShortcutOfALaterControl) {
  StartStandard();
  ZKeyRecord* control = system->GetKeyRecord(VK_CONTROL);
  for (int key : {int('S'), int('L'), int(VK_F12)}) {
    system->PressKey(system->GetKeyRecord(key), KEYREC_DOWN | KEYREC_PRESSED);
    // Only KEYREC_DOWN is passed here, whereas Control's release below names KEYREC_PRESSED as
    // well.
    system->ReleaseKey(system->GetKeyRecord(key), KEYREC_DOWN);
    EXPECT_FALSE(ControlShortcut(system, key)) << key;
    // Thirty frames, about half a second, put the key's press well before Control's.
    Frames(30);
    system->PressKey(control, KEYREC_DOWN | KEYREC_PRESSED);
    EXPECT_FALSE(ControlShortcut(system, key)) << key;
    system->ReleaseKey(control, KEYREC_DOWN | KEYREC_PRESSED);
    Frame();
  }
}

TEST_F(InputTest, ActivationModesReportTheirMoment) {
  StartStandard();
  struct Case {
    s32 mode;
    const char* name;
    std::vector<int> activeFrames;  // of frames 0..9 with the key down in frames 2 to 4
  };
  // The key is down for three frames, about 0.05 s. That is short enough for a fast tap, reported
  // in the first frame up, and too short for a hold-down. A single press can be neither a double
  // tap nor a click-hold.
  const Case cases[] = {
      {ACTIVATION_NONE, "None", {2, 3, 4}},
      {ACTIVATION_HOLD, "Hold", {2, 3, 4}},
      {ACTIVATION_TAP, "Tap", {2}},
      {ACTIVATION_RELEASE, "Release", {5}},
      {ACTIVATION_FASTTAP, "FastTap", {5}},
      {ACTIVATION_PRESS, "Press", {2}},
      {ACTIVATION_HOLDDOWN, "HoldDown", {}},
      {ACTIVATION_DOUBLETAP, "DoubleTap", {}},
      {ACTIVATION_CLICKHOLD, "ClickHold", {}},
  };
  std::vector<ZInputActionDesc> table;
  for (const Case& c : cases) table.push_back(Mode(c.name, c.mode, "K_A"));
  AddMap("Modes", table);
  std::vector<std::vector<int>> seen(std::size(cases));
  for (int frame = 0; frame < 10; ++frame) {
    // The key changes before Frame runs, so the frame that carries the change already reports it:
    // a tap shows in frame 2 and a release in frame 5.
    if (frame == 2) Key(DIK_A, true);
    if (frame == 5) Key(DIK_A, false);
    Frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (Active(cases[i].name)) seen[i].push_back(frame);
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].activeFrames) << cases[i].name;
}

TEST_F(InputTest, FastTapIsReportedInExactlyOneFrameAndASlowTapNever) {
  StartStandard();
  AddMap("Taps", {Mode("Quick", ACTIVATION_FASTTAP, "K_A")});
  // Held about 0.1 s, then 0.2 s; each frame asks twice, as several game objects may.
  for (int heldFrames : {6, 12}) {
    int reported = 0;
    Key(DIK_A, true);
    // The loop runs twenty frames past the release, so that a late or repeated report would be
    // counted too.
    for (int frame = 0; frame < heldFrames + 20; ++frame) {
      if (frame == heldFrames) Key(DIK_A, false);
      Frame();
      bool first = Active("Quick");
      // Asking does not use up a fast tap, so the second question in a frame has to get the same
      // answer. A sequence behaves differently.
      EXPECT_EQ(Active("Quick"), first);
      reported += first;
    }
    EXPECT_EQ(reported, heldFrames == 6 ? 1 : 0) << heldFrames;
  }
}

TEST_F(InputTest, DoubleTapHoldDownAndClickHold) {
  StartStandard();
  AddMap("Modes", {Mode("Double", ACTIVATION_DOUBLETAP, "K_A"), Mode("Long", ACTIVATION_HOLDDOWN, "K_A"),
                   Mode("TapThenHold", ACTIVATION_CLICKHOLD, "K_A")});
  // Two quick taps.
  std::vector<int> doubles;
  // The key is down in frames 0, 1, 4 and 5. The double tap is reported in frame 6, on the second
  // release and not on the second press.
  const int downFrames[] = {0, 1, 4, 5};
  for (int frame = 0; frame < 10; ++frame) {
    bool down = std::find(std::begin(downFrames), std::end(downFrames), frame) != std::end(downFrames);
    // Key is called in each frame, also when nothing changes; repeating the same state is not a
    // new press.
    Key(DIK_A, down);
    Frame();
    if (Active("Double")) doubles.push_back(frame);
  }
  EXPECT_EQ(doubles, std::vector<int>{6});

  // A tap, then a press held beyond 0.15 s: click-hold, not hold-down; a plain long press: hold-down.
  Frames(30);
  Key(DIK_A, true);
  Frames(2);
  Key(DIK_A, false);
  Frame();
  EXPECT_FALSE(Active("TapThenHold"));
  Key(DIK_A, true);
  // Eleven frames are about 0.18 s, just over the limit of 0.15 s.
  Frames(11);
  EXPECT_TRUE(Active("TapThenHold"));
  Key(DIK_A, false);
  Frames(30);
  Key(DIK_A, true);
  // Eight frames are about 0.13 s, still under the limit; the three after them bring the press to
  // about 0.18 s. The rest before it makes this a plain long press, not a click-hold.
  Frames(8);
  EXPECT_FALSE(Active("Long"));
  Frames(3);
  EXPECT_TRUE(Active("Long"));
  EXPECT_FALSE(Active("TapThenHold"));
}

TEST_F(InputTest, SequencesCompleteOnceAndRestartAfterALongPauseOrAWrongKey) {
  StartStandard();
  ZActionMap* map = AddMap("Cheats", {Sequence("Code", "K_A>K_B>K_C")});
  // The map is asked for the sequence itself, and the pointer serves for all the questions below,
  // since a lookup by name does not find it.
  ZInputActionBase* code = map->Find("Code");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(actions->FindAction("Code"), nullptr);  // sequences are not actions by name
  // The pause is the length of the frame that sees the press, counted in ticks of 1024 to the
  // second. The release always gets an ordinary frame of its own.
  auto type = [&](unsigned key, s32 pauseTicks = TicksPerFrame) {
    Key(key, true);
    Frame(pauseTicks);
    Key(key, false);
    Frame();
  };
  type(DIK_A);
  type(DIK_B);
  type(DIK_C);
  EXPECT_TRUE(actions->IsActive(code));
  EXPECT_FALSE(actions->IsActive(code));  // seen by one query

  type(DIK_A);
  type(DIK_B);
  type(DIK_C, 6 * 1024);  // six seconds before the last step
  EXPECT_FALSE(actions->IsActive(code));
  type(DIK_A);
  type(DIK_B);
  type(DIK_C);
  EXPECT_TRUE(actions->IsActive(code));

  type(DIK_A);
  type(DIK_B);
  Key(DIK_C, true);  // the last step pressed, then a wrong key before its release
  Frame();
  // The wrong key is also the first key of the sequence. It spoils this attempt, and the full
  // entry typed afterwards still completes.
  type(DIK_A);
  Key(DIK_C, false);
  Frame();
  EXPECT_FALSE(actions->IsActive(code));
  type(DIK_A);
  type(DIK_B);
  type(DIK_C);
  EXPECT_TRUE(actions->IsActive(code));
}

TEST_F(InputTest, GroupsAreActiveWhenAnyEnabledMemberIs) {
  StartStandard();
  // Nested has the group AnyFire as its member, which the runtime turns down with an error instead
  // of following it.
  AddMap("Fire", {Hold("FireA", "K_A"), Hold("FireB", "K_B"), Group("AnyFire", "FireA+FireB"),
                  Group("Nested", "AnyFire")});
  EXPECT_FALSE(Active("AnyFire"));
  Key(DIK_B, true);
  Frame();
  EXPECT_TRUE(Active("AnyFire"));
  // The group reports the value of its held member, which is 127 for a key; once the group is
  // disabled it reports 0.
  EXPECT_EQ(actions->GetActionValueByName("AnyFire"), 127);
  // No Frame follows these calls: disabling or enabling a member or the group itself shows in the
  // very next question, while B stays held.
  actions->DisableAction("FireB");
  EXPECT_FALSE(Active("AnyFire"));
  actions->EnableAction("FireB");
  EXPECT_TRUE(Active("AnyFire"));
  actions->DisableAction("AnyFire");
  EXPECT_FALSE(Active("AnyFire"));
  EXPECT_EQ(actions->GetActionValueByName("AnyFire"), 0);
  // A group of groups is refused.
  EXPECT_FALSE(Active("Nested"));
  EXPECT_TRUE(
      log.Contains("ERROR(actions): An action group is depending on another actiongroup - not allowed!!!"));
}

TEST_F(InputTest, DependenciesMustHold) {
  StartStandard();
  // Slide needs Crouch to be active and Walk needs it inactive, so pressing C swaps the two. Ghost
  // depends on a name nobody defines, and Ping and Pong depend on each other, with the same key
  // down for both.
  AddMap("Moves", {Hold("Crouch", "K_C"), Hold("Slide", "K_S", "0", "Crouch"),
                   Hold("Walk", "K_W", "0", "0", "Crouch"), Hold("Ghost", "K_A", "0", "Nobody"),
                   Hold("Ping", "K_B", "0", "Pong"), Hold("Pong", "K_B", "0", "Ping")});
  Key(DIK_S, true);
  Key(DIK_W, true);
  Frame();
  EXPECT_FALSE(Active("Slide"));
  EXPECT_TRUE(Active("Walk"));
  Key(DIK_C, true);
  Frame();
  EXPECT_TRUE(Active("Slide"));
  EXPECT_FALSE(Active("Walk"));

  Key(DIK_A, true);
  Key(DIK_B, true);
  Frame();
  EXPECT_FALSE(Active("Ghost"));
  EXPECT_TRUE(
      log.Contains("ERROR: Action Ghost depends on action Nobody, which the controls file does not define"));
  // Asked again every frame, the missing dependency is said once and then only counted.
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
    EXPECT_FALSE(Active("Ghost"));
  }
  EXPECT_LE(log.Count("depends on action Nobody,"), 3) << "once, and its counts\n" << log.text();
  // Dependencies that come back to the action end the question instead of recursing.
  EXPECT_FALSE(Active("Ping"));
  EXPECT_TRUE(log.Contains("depends on itself"));
}

// An action that depends on many actions nothing defines says them once, in one line, however often
// it is asked.
TEST_F(InputTest, ManyMissingDependenciesAreSaidOnceForTheAction) {
  StartStandard();
  std::string depends;
  // Builds "Gone0+Gone1+...+Gone199", with the plus in front of all names but the first.
  for (int i = 0; i < 200; ++i) depends += (i ? "+Gone" : "Gone") + std::to_string(i);
  AddMap("Moves", {Hold("Many", "K_A", "0", depends.c_str())});
  Key(DIK_A, true);
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
    EXPECT_FALSE(Active("Many"));
  }
  EXPECT_EQ(log.Count("ERROR: Action Many depends on"), 1) << log.text().substr(0, 2000);
  // The line names the first four and counts the others: 200 minus 4 leaves 196.
  EXPECT_TRUE(
      log.Contains("ERROR: Action Many depends on actions Gone0, Gone1, Gone2, Gone3 and 196 more, which the "
                   "controls file does not define; Many stays off until they are defined"))
      << log.text().substr(0, 2000);
}

TEST_F(InputTest, LockedActionsAndDisabledMapsRoundTripThroughASaveGame) {
  StartStandard();
  AddMap("Play", {Hold("Jump", "K_SPACE"), Hold("Vault", "K_SPACE"), Hold("Duck", "K_C")});
  AddMap("Menu", {Hold("Select", "K_A")});
  // The name given is the action that stays free. Vault shares its key and gets the lock; Duck is
  // on another key and gets none, which the record count below confirms.
  actions->LockAction("Jump", true);  // everything else on the space bar is locked
  actions->DisableActionMap("Menu");
  Key(DIK_SPACE, true);
  Frame();
  EXPECT_TRUE(Active("Jump"));
  EXPECT_FALSE(Active("Vault"));

  ZSaveGame writer;
  writer.SelectBuffer(10);
  actions->SaveState(&writer);
  const std::vector<u8>& bytes = writer.GetBuffer(10);
  // The debug map (disabled), Vault's lock, the menu map (disabled), the end.
  ASSERT_EQ(bytes.size(), 4u * ZInputActions::SaveRecordSize);
  // A record holds its type in byte 0, the map name from byte 4, the action name from byte 128 and
  // the lock in byte 252. Moving a field changes the format of saved games.
  const u8* lock = bytes.data() + 1 * ZInputActions::SaveRecordSize;
  EXPECT_EQ(lock[0], ZInputActions::SAVERECORD_LOCK);
  EXPECT_STREQ(reinterpret_cast<const char*>(lock + 4), "Play");
  EXPECT_STREQ(reinterpret_cast<const char*>(lock + 128), "Vault");
  EXPECT_EQ(lock[252], 1);
  EXPECT_EQ(bytes[2 * ZInputActions::SaveRecordSize], ZInputActions::SAVERECORD_DISABLEDMAP);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 2 * ZInputActions::SaveRecordSize + 4), "Menu");
  EXPECT_EQ(bytes[3 * ZInputActions::SaveRecordSize], ZInputActions::SAVERECORD_END);

  // A fresh runtime with the same maps takes the state back.
  for (TableReceiver* receiver : receivers) delete receiver;
  // The receivers are already deleted, so the list must not keep pointers to them.
  receivers.clear();
  system->CreateInputActions();
  // The old pointer belongs to the runtime that was replaced, so it has to be fetched again before
  // the maps are added.
  actions = system->GetInputActions();
  AddMap("Play", {Hold("Jump", "K_SPACE"), Hold("Vault", "K_SPACE"), Hold("Duck", "K_C")});
  AddMap("Menu", {Hold("Select", "K_A")});
  ZLoadGame reader;
  reader.SetBuffer(10, bytes);
  reader.SelectBuffer(10);
  actions->LoadState(&reader);
  // The space bar is still down from the first half of the test; letting it go for a frame gives
  // the new runtime a press of its own.
  Key(DIK_SPACE, false);
  Frame();
  Key(DIK_SPACE, true);
  Frame();
  EXPECT_TRUE(Active("Jump"));
  EXPECT_FALSE(Active("Vault"));
  EXPECT_FALSE(actions->IsActionMapActive("Menu"));
  // The name here is the map's, not an action's. Vault is active at once, since the space bar is
  // still held.
  actions->UnlockAction("Play");
  EXPECT_TRUE(Active("Vault"));
}

TEST_F(InputTest, SavingCanSkipAMapOrALockOnce) {
  StartStandard();
  AddMap("Play",
         {Hold("Jump", "K_SPACE"), Hold("Vault", "K_SPACE"), Hold("Roll", "K_A"), Hold("Dive", "K_A")});
  // Each call locks the other action on the same key: Jump's locks Vault and Roll's locks Dive.
  actions->LockAction("Jump", true);
  actions->LockAction("Roll", true);
  actions->SetIgnoreLockOnSave("Vault");
  actions->SetIgnoreLockOnSave("DebugOptions");
  actions->SetIgnoreLockOnSave("Nothing");
  EXPECT_TRUE(log.Contains("Warning: Setting ignore locked node on save on a non-action reference"));
  // Saving uses up the request to skip Vault's lock, so calling this twice gives different
  // results: three records, then four.
  auto saved = [&] {
    ZSaveGame writer;
    writer.SelectBuffer(10);
    actions->SaveState(&writer);
    return writer.GetBuffer(10).size() / ZInputActions::SaveRecordSize;
  };
  EXPECT_EQ(saved(), 3u);  // debug map disabled, Dive's lock, end
  EXPECT_EQ(saved(), 4u);  // now with Vault's lock as well
  ZLoadGame empty;
  empty.SetBuffer(10, {});
  empty.SelectBuffer(10);
  actions->LoadState(&empty);  // no data reads as the end
}

TEST_F(InputTest, BindingsBeyondThePoolAreRefused) {
  StartStandard();
  std::vector<std::string> names;
  // 130 actions with four keys each want 520 cells of 512. ToggleDebug holds one and Bound0 to
  // Bound126 take 508, which leaves three: Bound127 gets A, B and C but not S, and the last two
  // get nothing.
  for (int i = 0; i < 130; ++i) names.push_back("Bound" + std::to_string(i));
  std::vector<ZInputActionDesc> table;
  for (const std::string& name : names) table.push_back(Hold(name.c_str(), "K_A+K_B+K_C+K_S"));
  AddMap("Crowd", table);
  EXPECT_EQ(actions->GetBindingsInUse(), ZInputActions::BindingCellCount);
  EXPECT_TRUE(log.Contains("ERROR: Action Bound127: all 512 input bindings are in use, K_S is not bound"));
  // An action missing some or all of its keys never fires.
  for (unsigned key : {DIK_A, DIK_B, DIK_C, DIK_S}) Key(key, true);
  Frame();
  EXPECT_TRUE(Active("Bound0"));
  EXPECT_TRUE(Active("Bound126"));
  EXPECT_FALSE(Active("Bound127"));
  EXPECT_FALSE(Active("Bound129"));
  // Removing the map returns its cells.
  actions->ReleaseActionMapByName("Crowd");
  EXPECT_EQ(actions->GetBindingsInUse(), 1);  // ToggleDebug's
}

TEST_F(InputTest, MoreTouchedActionsThanTheListHoldsAllChange) {
  StartStandard();
  std::vector<std::string> names;
  // One key drives all 70 actions, so a single frame has to switch all of them on, and another all
  // of them off.
  for (int i = 0; i < 70; ++i) names.push_back("Many" + std::to_string(i));
  std::vector<ZInputActionDesc> table;
  for (const std::string& name : names) table.push_back(Hold(name.c_str(), "K_SPACE"));
  AddMap("Crowd", table);
  Key(DIK_SPACE, true);
  Frame();
  for (const std::string& name : names) ASSERT_TRUE(Active(name.c_str())) << name;
  Key(DIK_SPACE, false);
  Frame();
  for (const std::string& name : names) ASSERT_FALSE(Active(name.c_str())) << name;
}

TEST_F(InputTest, SuspendAndDebugKeys) {
  StartStandard();
  // All three share one key, so the flags and the state of the debug keys alone decide which of
  // them is active.
  AddMap("Play", {Hold("Jump", "K_SPACE"), Hold("Cheat", "K_SPACE", "0", "0", "0", ACTIONDESC_DEBUGKEY),
                  Hold("Console", "K_SPACE", "0", "0", "0", ACTIONDESC_DEBUGUSABLE)});
  Key(DIK_SPACE, true);
  Frame();
  EXPECT_TRUE(Active("Jump"));
  EXPECT_FALSE(Active("Cheat"));
  // The key stays held while suspended, so Resume brings Jump back without a new press or a frame.
  actions->Suspend();
  EXPECT_FALSE(Active("Jump"));
  EXPECT_FALSE(Active("Console"));
  actions->Resume();
  EXPECT_TRUE(Active("Jump"));

  // Debug keys on: ordinary actions rest, debug keys and actions usable with them work.
  system->m_debugOptions = 1.0f;
  system->ToggleDebugKeys();
  EXPECT_FALSE(Active("Jump"));
  EXPECT_TRUE(Active("Cheat"));
  EXPECT_TRUE(Active("Console"));
  // The debug keys are still toggled on; taking away the debug options is enough to silence Cheat.
  system->m_debugOptions = 0.0f;
  EXPECT_FALSE(Active("Cheat"));
}

TEST_F(InputTest, ToggleDebugFlipsTheDebugKeysAndShowsThem) {
  StartStandard();
  auto* window = new SizedWindow();
  system->m_debugOptions = 1.0f;
  // The key stays down through both frames, so the second one shows that holding it does not flip
  // the keys back.
  Key(0x2B, true);  // the key of K_APOSTROPH
  Frame();
  EXPECT_TRUE(system->GetDebugKeysToggle());
  EXPECT_EQ(window->printed.back(), "0,27:Debug keys ACTIVE");
  Frame();
  EXPECT_TRUE(system->GetDebugKeysToggle());  // a tap flips it once
}

TEST_F(InputTest, DefinitionsOverrideTheCompiledInBindings) {
  StartStandard();
  // Stored before its map exists: the action is made from it, keeping its mode when none is given.
  ActionDefinition early;
  // A definition names its keys by node index, not by text. With noActivation set, Jump keeps the
  // tap mode of its table entry and only its key moves from the space bar to B.
  early.name = "Jump";
  early.keys[0] = actions->NodeIndexFromName("K_B");
  early.noActivation = 1;
  actions->ApplyDefinition(early);
  // Scoped to another map: no effect here.
  ActionDefinition elsewhere;
  elsewhere.name = "Duck";
  elsewhere.mapName = "Other";
  elsewhere.keys[0] = actions->NodeIndexFromName("K_A");
  actions->ApplyDefinition(elsewhere);
  // Both definitions were stored before this map is added. Jump's names no map and applies; Duck's
  // is meant for "Other", so Duck stays on C.
  AddMap("Play", {Mode("Jump", ACTIVATION_TAP, "K_SPACE"), Hold("Duck", "K_C")});

  Key(DIK_SPACE, true);
  Key(DIK_C, true);
  Frame();
  EXPECT_FALSE(Active("Jump"));
  EXPECT_TRUE(Active("Duck"));
  Key(DIK_B, true);
  Frame();
  EXPECT_TRUE(Active("Jump"));
  Frame();
  EXPECT_FALSE(Active("Jump"));  // still a tap

  // Applied to the live action: rebound and given a new mode at once.
  ActionDefinition live;
  live.name = "Duck";
  live.mapName = "Play";
  live.keys[0] = actions->NodeIndexFromName("K_W");
  live.activation = ACTIVATION_HOLD;
  actions->ApplyDefinition(live);
  EXPECT_TRUE(log.Contains("Actions: Reinitializing action runtime. New and unproven stuff"));
  // C has been held since the first press, so Duck going off shows that its old binding is gone.
  Frame();
  EXPECT_FALSE(Active("Duck"));
  Key(DIK_W, true);
  Frame();
  EXPECT_TRUE(Active("Duck"));
  // The lookup ignores case in both names, and key slots that were not filled read -1. The map has
  // to match as well: Duck is not found under a map it was not defined for.
  ASSERT_NE(actions->FindDefinition("duck", "play"), nullptr);
  EXPECT_EQ(actions->FindDefinition("duck", "play")->keys[1], -1);
  EXPECT_EQ(actions->FindDefinition("Duck", "Nowhere"), nullptr);
}

TEST_F(InputTest, AGroupOverriddenAsASingleActionDisablesItsMembers) {
  StartStandard();
  ActionDefinition single;
  single.name = "AnyFire";
  single.keys[0] = actions->NodeIndexFromName("K_S");
  single.activation = ACTIVATION_HOLD;
  actions->ApplyDefinition(single);
  AddMap("Fire", {Hold("FireA", "K_A"), Group("AnyFire", "FireA")});
  EXPECT_TRUE(log.Contains("WARNING(actions): Action AnyFire was previously defined as a group"));
  // Both keys are held. FireA is off although its key is down, and AnyFire now answers to S
  // instead of to its member.
  Key(DIK_A, true);
  Key(DIK_S, true);
  Frame();
  EXPECT_FALSE(Active("FireA"));
  EXPECT_TRUE(Active("AnyFire"));
}

TEST_F(InputTest, MapsAreCountedPerReceiverAndDuplicateNamesAreFatal) {
  StartStandard();
  TableReceiver receiver({Hold("Jump", "K_SPACE")});
  ZActionMap* first = actions->AddActionMap(&receiver, "Play");
  // Adding the same receiver under the same name again returns the existing map and counts it once
  // more. One release therefore leaves the map findable; the release by receiver then removes it
  // together with its actions.
  EXPECT_EQ(actions->AddActionMap(&receiver, "Play"), first);
  actions->ReleaseActionMap(first);
  EXPECT_EQ(actions->FindActionMap("play"), first);
  actions->ReleaseActionMapByReceiver(&receiver);
  EXPECT_EQ(actions->FindActionMap("Play"), nullptr);
  EXPECT_EQ(actions->FindAction("Jump"), nullptr);

  // The hook must be in place before AddMap, because the duplicate is found while the map is being
  // added. It records the failed check and lets the test go on.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  AddMap("Twice", {Hold("Jump", "K_SPACE"), Hold("Jump", "K_A")});
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"an action is defined once"});
  EXPECT_TRUE(log.Contains("ERROR(Actions): Action Jump defined more than once!!!"));
}

TEST_F(InputTest, ActionsWithTheSameNameInTwoMapsStayFoundByName) {
  StartStandard();
  AddMap("A", {Hold("Use", "K_A")});
  AddMap("B", {Hold("Use", "K_B")});
  // B was added last and defines the same name. Releasing it must leave "Use" leading to the
  // action in A; the lookup below also ignores case.
  actions->ReleaseActionMapByName("B");
  Key(DIK_A, true);
  Frame();
  EXPECT_TRUE(Active("use"));
}

TEST_F(InputTest, MouseAndControllerNodesCarryTheirValues) {
  StartStandard();
  AddMap("Pad", {Hold("Steer", "GC1_AXIS1_RIGHT"), Mode("Scroll", ACTIVATION_TAP, "M_WHEEL_UP"),
                 Hold("Fire", "M_LBUTTON"), Hold("Cross", "GC1_CROSS")});
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_X, 32767);
  PlatformDInputSetVirtualButton(pad, 2, true);
  PlatformDInputFeedMouseButton(0, true);
  Frame();
  EXPECT_TRUE(Active("Steer"));
  EXPECT_NEAR(actions->GetActionAmountByName("Steer"), 1.0f, 0.01f);
  EXPECT_TRUE(actions->IsAnalogActive("Steer"));
  EXPECT_TRUE(Active("Fire"));
  EXPECT_TRUE(Active("Cross"));
  // This is about 0.55 of the full 32767, yet it does not count as analog active: the half is
  // measured on the range beyond the dead zone, not on the raw travel.
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_X, 18000);  // past the dead zone, under half
  Frame();
  EXPECT_TRUE(Active("Steer"));
  EXPECT_FALSE(actions->IsAnalogActive("Steer"));

  // Every frame the wheel turns is a new tap.
  for (int frame = 0; frame < 3; ++frame) {
    // The wheel has no release, so each turn is fed before its own frame; the frame without one
    // shows that the tap does not linger.
    PlatformDInputFeedMouseWheel(1);
    Frame();
    EXPECT_TRUE(Active("Scroll")) << frame;
  }
  Frame();
  EXPECT_FALSE(Active("Scroll"));
  PlatformDInputFeedMouseButton(0, false);
}

TEST_F(InputTest, TriggeredActionsAndClearedStates) {
  StartStandard();
  AddMap("Play", {Hold("Jump", "K_SPACE"), Mode("Fire", ACTIVATION_TAP, "K_A")});
  // Triggering sets the value directly, without a device or a frame, using the 127 that a held key
  // gives. Clearing works at once too.
  actions->TriggerActionByName("Jump", 127);
  EXPECT_TRUE(Active("Jump"));
  actions->ClearActionStateByName("Jump");
  EXPECT_FALSE(Active("Jump"));
  actions->TriggerActionByName("Fire", 127);
  EXPECT_TRUE(Active("Fire"));
  std::vector<ZInputActionBase*> active;
  // Jump was cleared above, so Fire is the only action left to collect.
  actions->CollectActive(&active);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_STREQ(active[0]->GetName(), "Fire");
}

TEST_F(InputTest, CheatsNeedTheCheatFlag) {
  StartStandard();
  AddMap("Play", {Hold("God", "K_A")});
  Key(DIK_A, true);
  Frame();
  EXPECT_FALSE(actions->IsCheatActive("God"));
  // The key is still down and no frame follows: the flag is looked at when the question is asked,
  // not when the key is pressed.
  system->SetCheatFlag(true);
  EXPECT_TRUE(actions->IsCheatActive("God"));
}

TEST_F(InputTest, ListingAndMissingActions) {
  StartStandard();
  AddMap("Play", {Mode("Jump", ACTIVATION_TAP, "K_SPACE+K_A"), Group("AnyJump", "Jump"),
                  Sequence("Code", "K_A>K_B"), Hold("Cheat", "K_C", "0", "0", "0", ACTIONDESC_DEBUGKEY)});
  actions->LockAction("Cheat", true);  // nothing else on K_C: Cheat itself is not locked
  actions->DisableAction("AnyJump");
  CListActionsCommand command("listactions", "Lists the input actions", actions);
  command.Execute(nullptr);
  EXPECT_TRUE(log.Contains("Defined Actions"));
  EXPECT_TRUE(log.Contains("DebugOptions: (-A)"));
  EXPECT_TRUE(log.Contains("Play:"));
  // Keys are joined by ", " with the mode in brackets behind them. The spaces belong to the
  // expected text, as names are padded to a column, and (-A) marks a disabled map or action.
  EXPECT_TRUE(log.Contains("   Jump                     K_SPACE, K_A(tap)"));
  EXPECT_TRUE(log.Contains("   AnyJump(GROUP)(-A)       Jump"));
  EXPECT_TRUE(log.Contains("   Code                     (sequence)"));
  EXPECT_TRUE(log.Contains("   Cheat                    K_C(debugkey)(hold)"));
  auto* jump = static_cast<ZInputAction*>(actions->FindAction("Jump"));
  // Key numbers count from 0, so 1 is the second key, and 2, beyond the last, gives an empty text.
  EXPECT_STREQ(jump->GetKeyDisplayName(1, false).c_str(), "K_A");
  EXPECT_STREQ(jump->GetKeyDisplayName(2, false).c_str(), "");

  actions->ReportMissingAction("Flyy");
  actions->ReportMissingAction("Flyy");
  actions->ReportMissingAction(nullptr);
  // The first and the last place of the message are the same, so the second report of the same
  // name added nothing.
  EXPECT_EQ(log.text().find("WARNING: Action Flyy does not exist"),
            log.text().rfind("WARNING: Action Flyy does not exist"));
  EXPECT_TRUE(log.Contains("WARNING: Action without name does not exist"));
  actions->PrintActionState("Jump");
  EXPECT_TRUE(log.Contains("Action Jump: Hold false, Tap false"));
}

TEST_F(InputTest, TheFrameUpdatesTheActionsAfterTheDevices) {
  StartStandard();
  AddMap("Play", {Hold("Jump", "K_SPACE")});
  system->Initialise();
  system->SetCommandLine("-o \"DrawDll RenderD3D.dll\"");
  ASSERT_TRUE(system->EngineStep(1, 1));
  Key(DIK_SPACE, true);
  // The key is pressed between two steps and must be down after the very next one. If the actions
  // were updated before the devices, the press would show one step late.
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_TRUE(system->GetInputActions()->FindAction("Jump"));
  EXPECT_TRUE(static_cast<ZInputAction*>(system->GetInputActions()->FindAction("Jump"))->IsDown());
}
