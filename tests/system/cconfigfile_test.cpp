/*
 * Feeds controls XML to CConfigFile and checks what it passes to the CConfiguration that owns the
 * result. Mappings, groups and sequences arrive there as ActionDefinition entries, while Device
 * elements act on the system's flags and the input devices at once. Errors in structure are logged
 * with file and line and reading goes on; malformed XML ends the reading with a failure.
 * Definitions and log text pile up in the fixture, so tests that read several texts clear both in
 * between. The last test follows a file all the way to a key press that activates an action.
 */
#include "engine/system/cconfigfile.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zinputdevice.h"
#include "tests/system/systemfixture.h"

namespace {

// A device that only says what it is: enough for the input system's device enables.
class StubDevice : public ZInputDevice {
 public:
  explicit StubDevice(s32 kind) : ZInputDevice(kind) {}
  bool Init(void*) override { return true; }
  void Release() override {}
  void Update() override {}
  void* GetState() override { return nullptr; }
};

// Registers the addresses of its own members. They are already built when the constructor body
// runs, and they stay valid as long as the input system itself.
class DeviceInput : public RecordingInput {
 public:
  DeviceInput() {
    AddDevice(&keyboard);
    AddDevice(&mouse);
  }
  StubDevice keyboard{INPUTDEVICE_KEYBOARD};
  StubDevice mouse{INPUTDEVICE_MOUSE};
};

class ConfigFileTest : public SystemTest {
 protected:
  ConfigFileTest() {
    // Replaces the input system made by the base fixture. The old one is deleted first because its
    // pointer is overwritten; the device test later casts input back to DeviceInput.
    delete input;
    input = new DeviceInput();
  }

  // Reads the text as the controls file; the owner keeps what it was given.
  bool Read(const std::string& text) {
    // The reader lives for one call. The tests look at the owner afterwards, so nothing they check
    // may depend on the reader.
    CConfigFile reader(&owner, "controls.xml");
    return reader.LoadFromText(text.data(), int(text.size()));
  }
  const ActionDefinition& Only() {
    // Stands in when nothing was delivered: the size check reports the failure, and the caller
    // still gets a valid reference instead of the front of an empty list.
    static const ActionDefinition none;
    EXPECT_EQ(owner.GetDefinitions().size(), 1u);
    return owner.GetDefinitions().empty() ? none : *owner.GetDefinitions().front();
  }
  static std::string Controls(const std::string& body) { return "<Controls>" + body + "</Controls>"; }

  CConfiguration owner;
};

// Key codes are looked up by name, so the tests do not depend on the numbering of the input nodes.
s32 Node(const char* name) { return InputNodeIdFromName(name); }

TEST_F(ConfigFileTest, MappingWithOneKeyDeliversOneDefinition) {
  ASSERT_TRUE(
      Read("<Controls><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key SCode=\"K_SPACE\"/>"
           "</Mapping></Controls>"));
  const ActionDefinition& d = Only();
  EXPECT_STREQ(d.name.c_str(), "TapJump");
  EXPECT_EQ(d.activation, 1);
  EXPECT_EQ(d.noActivation, 0);
  EXPECT_EQ(d.keys[0], Node("K_SPACE"));
  // Guards the comparison above: an unknown name would give the same negative code on both sides
  // and pass unnoticed.
  EXPECT_GE(d.keys[0], 0);
  // Slots without a key hold -1, because 0 and up are node codes.
  EXPECT_EQ(d.keys[1], -1);
  EXPECT_EQ(d.notKeys[0], -1);
  EXPECT_EQ(d.isGroup, 0);
  EXPECT_EQ(d.isSequence, 0);
  EXPECT_STREQ(d.mapName.c_str(), "");
}

// A Controls section may stand inside Settings, and the mapping takes its map name from the
// ActionMap around it. Key names match in any case, and a Key may close itself or have an end tag.
TEST_F(ConfigFileTest, MappingPartsKeysNotKeysAndDependencies) {
  ASSERT_TRUE(
      Read("<Settings>" +
           Controls("<ActionMap Name=\"Hero\">"
                    "<Mapping Action=\"ToggleT1Display\">"
                    "<Key SCode=\"k_f9\"/><Key SCode=\"K_LSHIFT\"></Key><NotKey SCode=\"K_LCONTROL\"/>"
                    "<Action String=\"Walk\"/><NotAction String=\"Run\"/></Mapping>"
                    "</ActionMap>") +
           "</Settings>"));
  const ActionDefinition& d = Only();
  EXPECT_EQ(d.noActivation, 1);  // no Activation: the action keeps its own mode
  EXPECT_EQ(d.keys[0], Node("K_F9"));
  EXPECT_EQ(d.keys[1], Node("K_LSHIFT"));
  EXPECT_EQ(d.notKeys[0], Node("K_LCONTROL"));
  EXPECT_EQ(d.notKeys[1], -1);
  EXPECT_STREQ(d.dependency.c_str(), "Walk");
  EXPECT_STREQ(d.notDependency.c_str(), "Run");
  EXPECT_STREQ(d.mapName.c_str(), "Hero");
}

// Activation words match in any case. "None" and an unknown word both leave mode 0, but only
// "None" sets noActivation; the unknown word is logged and its mapping is still delivered.
TEST_F(ConfigFileTest, ActivationWords) {
  struct Case {
    const char* word;
    s32 mode;
    u8 noActivation;
    bool refused;
  } cases[] = {{"Tap", 2, 0, false},       {"press", 8, 0, false},   {"RELEASE", 3, 0, false},
               {"doubletap", 5, 0, false}, {"Hold", 1, 0, false},    {"HoldDown", 6, 0, false},
               {"ClickHold", 7, 0, false}, {"FastTap", 4, 0, false}, {"None", 0, 1, false},
               {"DoubleClick", 0, 0, true}};
  for (const Case& c : cases) {
    log.Clear();
    std::string text = Controls(std::string("<Mapping Action=\"A\" Activation=\"") + c.word + "\"/>");
    // Only expects exactly one definition, and the owner would otherwise still hold the one from
    // the previous case.
    owner.RemoveDefinitions();
    ASSERT_TRUE(Read(text));
    const ActionDefinition& d = Only();
    EXPECT_EQ(d.activation, c.mode) << c.word;
    EXPECT_EQ(d.noActivation, c.noActivation) << c.word;
    EXPECT_EQ(log.Contains("ERROR: Activation method " + std::string(c.word) + " is invalid"), c.refused)
        << c.word;
  }
}

// A definition has four key slots. The fifth key is dropped with an error, the first four stay in
// their order, and the mapping is still delivered.
TEST_F(ConfigFileTest, FifthKeyIsRefusedAndTheFirstFourStay) {
  std::string keys;
  for (const char* key : {"K_A", "K_B", "K_C", "K_D", "K_E"})
    keys += std::string("<Key SCode=\"") + key + "\"/>";
  ASSERT_TRUE(Read(Controls("<Mapping Action=\"Many\" Activation=\"Tap\">" + keys + "</Mapping>")));
  const ActionDefinition& d = Only();
  EXPECT_EQ(d.keys[0], Node("K_A"));
  EXPECT_EQ(d.keys[3], Node("K_D"));
  EXPECT_TRUE(log.Contains("ERROR: Too many keys defined for action Many"));
  EXPECT_FALSE(log.Contains("Misplaced end token"));
}

// Each body breaks the expected nesting in one place. Lines count from 1, and element names are
// matched with their case: "mapping" is refused where "Mapping" is accepted.
TEST_F(ConfigFileTest, StructuralErrorsAreLoggedWithTheirLineAndReadingGoesOn) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"<Controls>\n<mapping Action=\"A\"/>\n</Controls>",
       "line 2 : Invalid start tag inside Controls section"},
      {"<Other/>", "line 1 : Unknown start tag"},
      {"<Controls>\n<Mapping Action=\"A\">\n<Key SCode=\"K_NOPE\"/></Mapping></Controls>",
       "line 3 : Misplaced end token"},
      {"<Controls><Mapping Action=\"A\"><Key SCode=\"K_A\"><x/></Key></Mapping></Controls>",
       "line 1 : Invalid start tag inside Key section"},
      {"<Controls><Mapping Action=\"A\"><Shift/></Mapping></Controls>",
       "line 1 : Unexpected start tag inside Controls section"},
      {"<Display><Volume/></Display>", "line 1 : Unexpected start tag inside Sound section"},
      {"<Controls><Sequence Name=\"S\"><Keys SCode=\"K_A\"><x/></Keys></Sequence></Controls>",
       "line 1 : Invalid start tag inside Keys section"},
  };
  for (const Case& c : cases) {
    log.Clear();
    owner.RemoveDefinitions();
    // Such errors do not make the reading fail, so a true result alone does not mean that the file
    // was free of them.
    EXPECT_TRUE(Read(c.body)) << c.body;
    EXPECT_TRUE(log.Contains(std::string("Error in config file controls.xml, ") + c.message)) << log.text();
  }
}

TEST_F(ConfigFileTest, UnknownKeyIsWarnedAndTheMappingStillDelivered) {
  ASSERT_TRUE(
      Read(Controls("<Mapping Action=\"A\" Activation=\"Tap\"><Key SCode=\"K_NOPE\"/>"
                    "<Key SCode=\"K_A\"/></Mapping>")));
  EXPECT_TRUE(log.Contains("WARNING(configreader): Couldnt lookup index for key K_NOPE"));
  // The unknown key takes no slot: K_A is the second Key element but lands in slot 0.
  EXPECT_EQ(Only().keys[0], Node("K_A"));
}

// The members of a group are joined with "+" into its dependency text. A sequence keeps its key
// text as written, after the XML entity for ">" is resolved. The group without members is not
// delivered, so two definitions remain of three elements.
TEST_F(ConfigFileTest, GroupsAndSequences) {
  ASSERT_TRUE(
      Read(Controls("<Group Name=\"Moves\"><Action Name=\"Walk\"/><Action Name=\"Run\"></Action></Group>"
                    "<Sequence Name=\"Combo\"><Keys SCode=\"K_A&gt;K_B\"/></Sequence>"
                    "<Group Name=\"Empty\"></Group>")));
  ASSERT_EQ(owner.GetDefinitions().size(), 2u);
  const ActionDefinition& group = *owner.GetDefinitions()[0];
  EXPECT_STREQ(group.name.c_str(), "Moves");
  EXPECT_EQ(group.isGroup, 1);
  EXPECT_STREQ(group.dependency.c_str(), "Walk+Run");
  const ActionDefinition& sequence = *owner.GetDefinitions()[1];
  EXPECT_STREQ(sequence.name.c_str(), "Combo");
  EXPECT_EQ(sequence.isSequence, 1);
  EXPECT_STREQ(sequence.dependency.c_str(), "K_A>K_B");
}

TEST_F(ConfigFileTest, DeviceElementSwitchesTheDeviceAtOnce) {
  system->SetDeviceFlag(DEVICEFLAG_MOUSE, true);
  // Brings the stub devices in line with the flags first, so that the mouse is known to be on
  // before the file turns it off.
  input->ApplyDeviceEnables();
  DeviceInput* devices = static_cast<DeviceInput*>(input);
  ASSERT_TRUE(devices->mouse.IsEnabled());
  // No call to ApplyDeviceEnables follows: reading the element must itself carry the flag over to
  // the device. The keyboard, which the file doesn't name, stays on.
  ASSERT_TRUE(Read(Controls("<Device Name=\"mouse\" Enable=\"FALSE\"/>")));
  EXPECT_FALSE(system->GetDeviceFlag(DEVICEFLAG_MOUSE));
  EXPECT_FALSE(devices->mouse.IsEnabled());
  EXPECT_TRUE(devices->keyboard.IsEnabled());
  ASSERT_TRUE(
      Read(Controls("<Device Name=\"GameControl\" Enable=\"true\"><Anything/></Device>"
                    "<Device Name=\"Mouse\" Enable=\"maybe\"/><Device Name=\"Pad\" Enable=\"true\"/>")));
  EXPECT_TRUE(system->GetDeviceFlag(DEVICEFLAG_CONTROLLER));
  // "maybe" does not count as true, so the mouse stays off. The unknown child element inside the
  // first Device does not keep the controller from being switched on.
  EXPECT_FALSE(system->GetDeviceFlag(DEVICEFLAG_MOUSE));
  EXPECT_TRUE(log.Contains("ERROR: Device definition Pad is invalid"));
}

TEST_F(ConfigFileTest, MalformedXmlFailsWithItsLineAndKeepsWhatWasDelivered) {
  EXPECT_FALSE(
      Read("<Controls>\n<Mapping Action=\"A\" Activation=\"Tap\"/>\n<Mapping Action=\"B\">\n</Controls>"));
  EXPECT_TRUE(log.Contains("Error in config file controls.xml line 4, column 3: mismatched tag"))
      << log.text();
  EXPECT_STREQ(Only().name.c_str(), "A");
}

TEST_F(ConfigFileTest, LoadReadsTheFileAndRefusesMissingOrEmptyFiles) {
  TempDir dir;
  dir.Write("controls.xml", Controls("<Mapping Action=\"FromFile\" Activation=\"Tap\"/>"));
  dir.Write("empty.xml", "");
  CConfigFile reader(&owner, dir.File("controls.xml").c_str());
  EXPECT_TRUE(reader.Load());
  EXPECT_STREQ(Only().name.c_str(), "FromFile");
  // An empty file is refused just like a missing one or an empty path: all three give false.
  EXPECT_FALSE(CConfigFile(&owner, dir.File("empty.xml").c_str()).Load());
  EXPECT_FALSE(CConfigFile(&owner, dir.File("missing.xml").c_str()).Load());
  EXPECT_FALSE(CConfigFile(&owner, "").Load());
}

// The answers are the device numbers 0, 1 and 2, matched in any case. Other names are logged and
// give InvalidDevice.
TEST_F(ConfigFileTest, ParseDeviceNames) {
  CConfigFile reader(&owner, "controls.xml");
  EXPECT_EQ(reader.ParseDevice("KEYBOARD"), 0);
  EXPECT_EQ(reader.ParseDevice("Mouse"), 1);
  EXPECT_EQ(reader.ParseDevice("gamecontrol"), 2);
  EXPECT_EQ(reader.ParseDevice("Joystick"), CConfigFile::InvalidDevice);
  EXPECT_TRUE(log.Contains("ERROR: Device definition Joystick is invalid"));
}

// The game's default: "TapJump" taps with the space bar.
class HeroReceiver : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override {
    // Static because the caller gets a pointer to it. The row without a name ends the table, which
    // carries no count.
    static const ZInputActionDesc table[] = {{"TapJump", ACTIVATION_TAP, "K_SPACE", "0", nullptr, nullptr, 0},
                                             {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0}};
    return table;
  }
  bool StartsEnabled() override { return true; }
};

// The order of the steps counts: the options name the file before the actions are created, and the
// action map with its default is in place before Initialise reads the file. The mode then shows
// that the file's Hold has replaced the table's Tap.
TEST_F(ConfigFileTest, ControlsFileMakesHoldingSpaceActivateTapJump) {
  TempDir dir;
  dir.Write("controls.xml",
            "<Controls><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key "
            "SCode=\"K_SPACE\"/></Mapping></Controls>");
  system->SetOption("ConfigFile", dir.File("controls.xml").c_str());
  system->ReadOptions();
  system->CreateInputActions();
  ZInputActions* actions = system->GetInputActions();
  ASSERT_NE(actions, nullptr);
  HeroReceiver receiver;
  actions->AddActionMap(&receiver, "Hero");

  CConfiguration configuration;
  configuration.Initialise();
  auto* jump = static_cast<ZInputAction*>(actions->FindAction("TapJump"));
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->GetMode(), ACTIVATION_HOLD);

  ZKeyRecord* space = system->GetInputRecord(0x39);
  ASSERT_NE(space, nullptr);
  // One update with the key up shows that the action does not start out active.
  actions->Update();
  EXPECT_FALSE(actions->IsActiveByName("TapJump"));
  space->flags |= KEYREC_DOWN;
  // The key stays down for three updates, 0.1 s apart. The action has to be active after each of
  // them, not just after the first press.
  for (int frame = 0; frame < 3; ++frame) {
    actions->Update();
    FakeClock::Advance(0.1);
    EXPECT_TRUE(actions->IsActiveByName("TapJump")) << "frame " << frame;
  }
  // The cast brings the mask back to eight bits, since ~ widens its operand to int.
  space->flags &= u8(~KEYREC_DOWN);
  actions->Update();
  EXPECT_FALSE(actions->IsActiveByName("TapJump"));
  // Done while the receiver, a local object, still exists, because its action map was added to
  // these input actions.
  system->DeleteInputActions();
}

}  // namespace
