// The impact response in a loaded scene: "Target" tells "A", "B" and "C" (in that order) of each
// hit, with its text "bell"; "Mute" has no recipients; "Rack" stands for a weapon's item template.
#include "LWBackground/impactresponse.h"

#include <gtest/gtest.h>

#include "engine/eventsbase/zprojectilehit.h"
#include "tests/lwbackground/damagetestsupport.h"

namespace {

// Positions in the scene's geom table.
enum : u32 { ARef = 3, BRef, CRef };

// Target and Mute take places 1 and 2 in the geom table, so A, B and C get 3, 4 and 5, as the enum
// above expects. Adding a geom before them would break those refs.
SceneWriter RangeScene() {
  SceneWriter scene;
  const int target = scene.Add("Target", TestTypeStdObj);
  scene[target].routines = {{"ImpactResponse", 0.0f}};
  scene[target].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRefTab(w, {ARef, BRef, CRef});
    w.WriteString("bell");
    w.WriteGroup();
  });
  const int mute = scene.Add("Mute", TestTypeStdObj);
  // Mute logs its own messages, so an event sent back to itself for want of recipients would be
  // noticed.
  scene[mute].routines = {{"ImpactResponse", 0.0f}, {"DamageLog", 0.0f}};
  scene[mute].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRefTab(w, {});
    w.WriteString("");
    w.WriteGroup();
    w.WriteGroup();
  });
  for (const char* name : {"A", "B", "C"}) {
    const int index = scene.Add(name, TestTypeStdObj);
    scene[index].routines = {{"DamageLog", 0.0f}};
  }
  // The rack needs no routine, since only its ref is used.
  scene.Add("Rack", TestTypeStdObj);
  return scene;
}

class ImpactResponseTest : public DamageSceneTest {
 protected:
  ImpactResponse* Response(const char* path) { return RoutineOf<ImpactResponse>(path, "ImpactResponse"); }
  void Hit(const char* path, u32 weaponTemplate) {
    ZProjectileHitRecord hit;
    hit.weaponTemplate = weaponTemplate;
    SendRecord(Find(path), "ProjectileHit", hit);
  }
};

TEST_F(ImpactResponseTest, EveryRecipientHearsTheHitInListOrderWithObjectTextAndTemplate) {
  LoadScene(RangeScene());
  ASSERT_NE(Response("Target"), nullptr) << log.text();
  Hit("Target", Ref(Find("Rack")));
  std::vector<HeardMessage> events = HeardOf("ScriptEvent");
  ASSERT_EQ(events.size(), 3u);
  const char* order[] = {"A", "B", "C"};
  // Word 0 of the event is the geom that was hit and word 2 the weapon's template; the text
  // travels beside them.
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].geom, order[i]);
    ASSERT_TRUE(events[i].hasEvent);
    EXPECT_EQ(events[i].eventName, "IMPACTRESPONSE_Hit");
    EXPECT_EQ(events[i].eventWords[0], Ref(Find("Target")));
    EXPECT_EQ(events[i].eventText, "bell");
    EXPECT_EQ(events[i].eventWords[2], Ref(Find("Rack")));
  }
  // A template that is gone is 0.
  g_heard.clear();
  // The scene has only six geoms, so 999 names none. The event still goes out, with 0 in place of
  // the stale ref.
  Hit("Target", 999);
  ASSERT_EQ(HeardOf("ScriptEvent").size(), 3u);
  EXPECT_EQ(HeardOf("ScriptEvent")[0].eventWords[2], 0u);
}

TEST_F(ImpactResponseTest, NoRecipientsOrNoHitRecordSendNothing) {
  LoadScene(RangeScene());
  Hit("Mute", Ref(Find("Rack")));
  // Target does have recipients, so silence here means that a bare number in place of a hit record
  // was refused.
  Send(Find("Target"), "ProjectileHit", 7);
  EXPECT_TRUE(HeardOf("ScriptEvent").empty());
}

TEST_F(ImpactResponseTest, TheSavedStateLoadsBackSavesTheSameBytesAndRefusesADamagedLength) {
  LoadScene(RangeScene());
  const std::vector<u8> saved = SavedState(Response("Target"));
  // The 32 bytes begin with the recipient count and three refs, 16 bytes in all. The text's length
  // stands at offset 24 and its four characters at 28.
  ASSERT_EQ(saved.size(), 4u + 3u * 4u + 8u + 4u + 4u);
  // Mute starts with no recipients and another text, so what it shows afterwards must have come
  // from the bytes.
  ASSERT_TRUE(LoadStateInto(Response("Mute"), saved));
  EXPECT_EQ(Response("Mute")->GetText(), "bell");
  EXPECT_EQ(Response("Mute")->GetRecipients(),
            (std::vector<u32>{Ref(Find("A")), Ref(Find("B")), Ref(Find("C"))}));
  EXPECT_EQ(SavedState(Response("Mute")), saved);
  // A length past the record's end, or beyond the limit, changes nothing.
  for (u32 length : {5u, ImpactResponse::MaxTextLength + 1}) {
    std::vector<u8> damaged = saved;
    // The length is stored lowest byte first, so 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; i++) damaged[24 + i] = u8(length >> (8 * i));
    EXPECT_FALSE(LoadStateInto(Response("Target"), damaged)) << length;
    EXPECT_EQ(Response("Target")->GetText(), "bell");
  }
}

}  // namespace
