// Damage in a loaded scene: a routine that notes what its geom hears of damage, warnings, script
// events, break messages and charge notices (with copies of their records), test weapons whose
// damage the test sets, and a fixture that steps game time frame by frame.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/lwactortestsupport.h"

// One message a geom with a "DamageLog" routine heard.
struct HeardMessage {
  std::string geom;
  std::string message;  // in lower case
  uword data = 0;
  bool hasDamage = false;
  DamageInfo damage;
  // A script event record: its name, the argument words, and the text its second argument names.
  bool hasEvent = false;
  std::string eventName;
  std::vector<uword> eventWords;
  std::string eventText;
  // A charge's notice: the name it carried and the GeomRef.
  bool hasNotice = false;
  std::string noticeName;
  u32 noticeRef = 0;
  // A break message's record.
  bool hasBreak = false;
  u32 breakAttacker = 0, breakReserved = 0;
};

extern std::vector<HeardMessage> g_heard;
// What the geoms heard of one message name (any case), in order.
std::vector<HeardMessage> HeardOf(const char* message);

// Notes every message of its geom into g_heard.
class DamageLog : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
};

// A weapon template whose damage at any distance is its member; it notes the distance asked.
class FixedDamageTemplate : public ZItemTemplateWeapon {
 public:
  static constexpr u32 TypeId = 0x2F0E21;
  using ZItemTemplateWeapon::ZItemTemplateWeapon;
  float GetDamage(ZGEOM* weapon, float distance) override;
  float damage = 0.0f;
  float askedDistance = -1.0f;
};

// A weapon whose template is the one the test gives it.
class FixedDamageWeapon : public ZItemWeapon {
 public:
  static constexpr u32 TypeId = 0x2F0E20;
  using ZItemWeapon::ZItemWeapon;
  ZItemTemplateWeapon* GetWeaponTemplate() override { return weaponTemplate; }
  ZItemTemplateWeapon* weaponTemplate = nullptr;
};

// A box geom whose inside test is its node's box.
class TestBox : public ZGEOM {
 public:
  static constexpr u32 TypeId = 0x2F0E22;
  using ZGEOM::ZGEOM;
  bool ContainsPoint(const ZVec3& point, float margin) override;
};

// A HUD controller that notes the bomb timer it is given.
class BombTimerOSD : public ZGameOSD {
 public:
  void SetBombTimer(float seconds) override { timers.push_back(seconds); }
  std::vector<float> timers;
};

class DamageSceneTest : public RoutineSceneTest {
 protected:
  DamageSceneTest();
  ~DamageSceneTest() override;

  // Loads the scene; the clock stands at 0 and every geom's box is the one of BoxOf.
  void LoadScene(const SceneWriter& scene);
  // One frame that adds the ticks to the clock.
  void Step(ZTime ticks);
  // Frames of the ticks each until the seconds have passed.
  void StepSeconds(float seconds, ZTime ticks = 64);
  // Gives the geom's node a box (centre and half-size in its frame).
  void SetBox(ZGEOM* geom, const ZVec3& centre, const ZVec3& half);
  // A runtime weapon of the damage below the root group, with its template.
  FixedDamageWeapon* MakeWeapon(float damage);
  // The same routine state saved, loaded into a fresh reader and saved again.
  static std::vector<u8> SavedState(ZEventBase* routine);
  static bool LoadStateInto(ZEventBase* routine, const std::vector<u8>& bytes);
  // Sends the record inside its scope.
  template <class T>
  void SendRecord(ZGEOM* geom, const char* message, T record) {
    ZMsgRecord<T> sent(&record);
    geom->ReceiveMessage(Msg(message), sent.Data(), nullptr);
  }

  ZTime now = 0;
  ZLWGameData* data = nullptr;
};
