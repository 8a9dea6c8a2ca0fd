// What the sample level's compiled scripts are made of: their data words, the calls on the script
// interfaces, the jumps, the script block a scene gives a script, and writing the compiled file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/scriptasm/ppoassembler.h"

// Writes the compiled script below the project folder under its name in the engine's form
// ("SCRIPTS\\X.ppo"), its folder made if missing; false when it could not be written.
bool WriteSampleScript(const std::string& projectFolder, const char* fileName, const std::string& bytes);

// A script block: the file's name, the declarations of the integer values, then the objects'
// references (SceneWriter::GeomRef) in the same order.
std::vector<u8> SampleScriptBlock(const char* fileName, const std::vector<std::pair<const char*, u32>>& refs);

// A data word of the script that the scene's script block fills with the value declared under the
// name (SampleScriptBlock).
u32 ImportedWord(PpoAssembler& script, const char* name);

// The sample scripts' common ops, for a script assembled in the constructor of a derived class.
class SampleScriptBuilder {
 public:
  using Label = PpoAssembler::Label;

  explicit SampleScriptBuilder(const char* imageName);

  std::string File() const { return m_s.File(); }

 protected:
  // A script with nothing left to do sleeps in steps this long.
  static constexpr float IdleInterval = 3600.0f;

  // A data word bound to the script's own object through the interface when the process starts.
  u32 OwnInterface(const char* type);
  // A data word the scene's script block fills with the value declared under the name.
  u32 Imported(const char* name);
  // Starts the state "Main" at the label from the entry; the handlers answer events in it.
  void EnterMain(Label main, const std::vector<PpoHandler>& handlers = {});
  // A method of the interface the data word holds.
  void CallOn(u32 interfaceWord, const char* method, u16 index, u32 callWord);
  // A method of a shared interface ("Scene_If", "Engine_If", "LWTools_If").
  void CallShared(const char* type, const char* method, u16 index, u32 callWord);
  // Pushes the script's own object (through its "Geom_If" word) into the slot.
  void StoreSelf(u32 geomInterface, u32 slot);
  // Keeps the hero (the scene value "VanguardGround", looked up at every use, as the player's object
  // may change) in the slot.
  void FindHero(u32 slot);
  // Pushes the distance between the objects of the two slots.
  void DistanceBetween(u32 slot1, u32 slot2);
  // Pushes whether the character of the slot is dead.
  void IsDead(u32 slot);
  // Pushes whether the object of the slot stands inside the box primitive of the box slot (through
  // the script's "Geom_If" word).
  void IsInsideBox(u32 geomInterface, u32 boxSlot, u32 objectSlot);
  // Keeps the hero in the slot and goes on unless he is dead or outside the zone's box; else jumps.
  void JumpUnlessHeroAliveInside(u32 geomInterface, u32 zoneSlot, u32 heroSlot, Label away);
  // Sends the message with the data to the object the slot holds.
  void SendMessage(u32 slot, const char* message, s32 data = 0);
  void Sleep(float seconds);
  // Sleeps for good: the script has nothing left to do.
  void Idle();
  void Jump(Label label);
  void JumpIfTrue(Label label);
  void JumpIfFalse(Label label);
  void Load(u32 slot);
  void Store(u32 slot);
  void PushInt(s32 value);
  // In an event's handler: pushes the event's argument of the index.
  void EventArgument(s32 index);
  // Stores the three results on top of the stack (x, y, z upwards) in the vector's words.
  void StoreVector(const u32* words);
  // Logs the text through "Engine_If"'s debug print, shown while the option ScriptDebugPrint is given.
  void Print(const char* text);

  PpoAssembler m_s;
  // The data word of the event being handled.
  u32 m_event = 0;
};
