/*
 * Records what the hero tells the action interface and its items, and feeds it actions and
 * questions as messages. The constructor puts up the HUD and the "CUI" geom with its recorder
 * before a hero exists. StartHero then fills the hero pointer, which Send and AskCanOperate use
 * unchecked.
 */
#include "tests/lwbackground/heroactiontestsupport.h"

#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/ccom.h"
#include "tools/scenewriter/localewriter.h"

ZGEOM_CLASSINFO(ActionHero, "ZLWHERO", ActionHero::TypeId, 0);
ZROUT_CLASSINFO(CuiRecorder, "CuiRecorder", "ZGEOM", 0, EVENT_MESSAGE);

// Static because the recorder is attached by class name and the fixture keeps no pointer to it. It
// outlives a test, hence the clearing at both ends of the fixture.
std::vector<std::string> CuiRecorder::heard;

void ActionHero::SendPushButton(ZItem* item) { requests.push_back(std::string("button ") + item->GetName()); }

int CuiRecorder::OnMessage(u16 message, uword data) {
  CCom* values = ZMsgRecord<CCom>::From(data);
  const char* name = EngineDataBase()->GetMessageName(message);
  if (!values || !name) return 0;
  const char* action = values->GetText("strActionName");
  std::string line = std::string(name) + " " + (action ? action : "(none)");
  // The priority field tells an added action from a removed one; without it the line ends after
  // the action name, as in "MSG_REMOVEACTION Use".
  if (values->Exists("lPrio", 0)) {
    s32 priority = 0, notify = 0, id = 0;
    values->GetLongValue("lPrio", &priority);
    values->GetLongValue("rNotifyGeom", &notify);
    values->GetLongValue("msgMessage", &id);
    // The payload holds a pointer to the handle, so the value is read now, while the message is
    // being delivered; a missing pointer is written as 0.
    const uword* handle = static_cast<const uword*>(values->GetDataPtr("pData", 0));
    const char* messageName = EngineDataBase()->GetMessageName(u16(id));
    line += " " + std::to_string(priority) + " " + std::to_string(notify) + " " +
            (messageName ? messageName : "?") + " " + std::to_string(handle ? *handle : 0);
  }
  heard.push_back(line);
  return 0;
}

HeroActionTest::HeroActionTest() {
  CuiRecorder::heard.clear();
  // The HUD is a member of the fixture, so the destructor takes it out of the slot again.
  data->SetGameOSD(0, &actionHud);
  actionHud.owner = MakeAt("HudGeom", "ZGEOM", {}, root);
  cui = MakeAt("CUI", "ZGEOM", {}, root);
  Attach(cui, "CuiRecorder");
  Publish(cui);
}

HeroActionTest::~HeroActionTest() {
  data->SetGameOSD(0, nullptr);
  CuiRecorder::heard.clear();
}

ActionHero* HeroActionTest::StartHero() {
  ZGEOM* place = MakeAt("HeroPlace", "ZGROUP", {}, root);
  hero = MakeAt<ActionHero>("Hero", "ActionHero", {}, place);
  if (!hero) return nullptr;
  SetUpSinglePlayerHero(hero);
  return hero;
}

CAction* HeroActionTest::ActionAt(const char* name, const char* className, const ZVec3& position, s32 type,
                                  const char* text, s32 priority) {
  ZGEOM* object = MakeAt(name, className, position, root);
  if (!object) return nullptr;
  CAction* action = CAction::AttachToGeom(object, text, text, type, 0, 0, priority, 0);
  // Nothing has to move into range: the message is sent by hand. An action made before StartHero
  // is attached but never announced to the hero.
  if (hero) hero->ReceiveMessage(EngineMessageId("MSG_ENTERITEMRANGE"), ZGEOM::RefOf(object), object);
  return action;
}

void HeroActionTest::SetPromptTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
  LocaleNode locale;
  LocaleNode& actions = locale.Node("Menu").Node("UseActions");
  for (const auto& [key, text] : texts) actions.Leaf(key, text);
  const std::vector<u8> bytes = locale.Bytes();
  EngineDataBase()->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
}

uword HeroActionTest::AskCanOperate(uword handle) {
  // The hero answers by overwriting this word in place. If nothing answers, the handle itself
  // comes back, so a test should pick a handle that differs from the answer it expects.
  ActionOperateQuery word = handle;
  ZMsgRecord<ActionOperateQuery> query(&word);
  Send("CanOperateObject", query.Data());
  return word;
}
