// Game actors for the tests: an actor that records the messages it receives (with copies of the
// records they carry), a HUD controller and a display that record what the actors tell them, and
// the property section a scene gives an actor.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zconsole.h"
#include "tools/scenewriter/scenewriter.h"

// A message as a geom received it: its name, its data word and a copy of the record it carried
// (empty when its kind was not asked for or the word named none).
struct RecordedMessage {
  std::string name;  // in lower case, as the scene keeps it
  uword data = 0;
  std::vector<u8> record;

  // The record as the type it was copied as.
  template <class T>
  T As() const {
    T value{};
    if (record.size() == sizeof(T)) memcpy(&value, record.data(), sizeof(T));
    return value;
  }
};

// Keeps the messages a geom receives; records of the kinds asked for are copied as they arrive.
class MessageRecorder {
 public:
  // Messages of that name carry a T: keep a copy of it.
  template <class T>
  void Copy(const char* name) {
    AddCopier(name, [](uword data) {
      const T* record = ZMsgRecord<T>::From(data);
      const u8* bytes = reinterpret_cast<const u8*>(record);
      return record ? std::vector<u8>(bytes, bytes + sizeof(T)) : std::vector<u8>{};
    });
  }
  void Note(u32 message, uword data);
  // The messages of that name (in any case), in order.
  std::vector<RecordedMessage> Named(const char* name) const;

  std::vector<RecordedMessage> messages;

 private:
  void AddCopier(const char* name, std::function<std::vector<u8>(uword)> copier);
  std::map<std::string, std::function<std::vector<u8>(uword)>> m_copiers;
};

// A game actor that records what it receives and what it hands its script (the game's handling
// follows), the voices it plays, the hand actions and animations it asks for and the hit reports it
// hands itself; a test may
// set the zone its hits strike.
class RecordingActor : public ZLWActor {
 public:
  static constexpr u32 TypeId = 0x2F0E03;
  RecordingActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  void* OnMessage(u32 message, uword data) override;
  void SendScriptMessage(u32 message, uword data) override;
  // The set zone (zone, + 0x100 from behind) in place of the nearest bone's.
  void GetHitZone(u32* result, const ZVec3& point, const ZVec3& direction) override;
  u32 PlayVoice(s32 category) override;
  // Noted as "<type> <item name>" ("8 Rifle"; "-" for no item), then started.
  void DoHandAction(s32 type, u32 ref) override;
  // Noted by name, then played (the scenes' actors have no skeleton: no job takes a bone).
  ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                        float speed) override;
  // The set bone stands for the head and the pelvis when it is 0 or more.
  int GetHeadBone() override { return fixedBone >= 0 ? fixedBone : ZLWActor::GetHeadBone(); }
  int GetPelvisBone() override { return fixedBone >= 0 ? fixedBone : ZLWActor::GetPelvisBone(); }

  MessageRecorder received;
  // What went on to the actor's script.
  MessageRecorder toScript;
  std::optional<u32> hitZone;
  std::vector<s32> voices;
  std::vector<std::string> handActions;
  std::vector<std::string> playedAnims;
  int fixedBone = -1;
};

// A console that keeps the commands registered with it.
class KeepingConsole : public ZConsole {
 public:
  void RegisterCommand(CConsoleCommand* command) override { commands.push_back(command); }
  void UnregisterCommand(CConsoleCommand* command) override { std::erase(commands, command); }
  int Count(const char* name) const {
    int found = 0;
    for (CConsoleCommand* command : commands) found += std::string(command->GetName()) == name ? 1 : 0;
    return found;
  }
  std::vector<CConsoleCommand*> commands;
};

// A HUD controller that notes the squad icons it is given ("add Guard 5 0.1", "remove Guard") and
// the announcer sounds it plays.
class RecordingOSD : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return display; }
  void AddSquadIcon(ZGEOM* character, s32 icon, float time) override;
  void RemoveSquadIcon(ZGEOM* character) override;

  u32 PlayAnnouncer(s32 index) override {
    announcers.push_back(index);
    return 0;
  }

  std::vector<std::string> calls;
  ZOnScreenDisplay* display = nullptr;
  std::vector<s32> announcers;
};

// A display that counts the statistics values added to it and the deaths it is told of.
class RecordingDisplay : public ZOnScreenDisplay {
 public:
  void AddStatValue(s32 value) override { statValues += value; }
  void CountDeathStat1() override { deaths[0]++; }
  void CountDeathStat2() override { deaths[1]++; }
  void CountDeathStat3() override { deaths[2]++; }
  s32 statValues = 0;
  int deaths[3] = {};
};

// The property sections of a game actor as a scene gives them: the engine classes' (the animation
// set named when given), then the actor's own.
struct ActorProperties {
  s32 team = 1;
  u32 weaponTemplate = 0;
  s32 weaponInHand = 0;
  // Written (as a geom reference) only when set.
  bool hasSecondTemplate = false;
  u32 secondTemplate = 0;
  std::string animSet = {};
  // The engine actor's sound set (a bank offset).
  s32 soundSet = 7;
};
std::vector<u8> ActorBlock(const ActorProperties& properties);
