/*
 * Shows the loading picture and then asks for the scene it was given. OnStart pauses engine and
 * sound, centres the picture under the owner and works out the bar's rectangle as fractions of the
 * screen. The first frame update hands that rectangle to the system and tidies the two information
 * texts. Later updates count up to the request frame, where the scene request is replaced and the
 * name emptied.
 */
#include "LWGui/zwingrouploadscreen.h"

#include <string>

#include "LWBackground/zlwgamedata.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"

void ZWINGROUP_LoadScreen::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  const char* name = reader->GetString();
  m_sceneName = name ? name : "";
}

ZGEOM* ZWINGROUP_LoadScreen::FindLoadObjects() const {
  auto* owner = GetOwnerAs<ZWINGROUP>();
  if (ZGEOM* objects = owner ? owner->FindChild("LoadObjects") : nullptr) return objects;
  return ZLWGameData::FindNamed("LoadObjects");
}

void ZWINGROUP_LoadScreen::OnStart() {
  // The screen holds the engine, yet must go on counting its frames to ask for the scene.
  SetEventMask(GetEventMask() | EVENT_RUNWHILEPAUSED);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(true);
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  // The picture is centred without scaling: a 1280 by 960 screen gives left 320 and top 256.
  const float left = (width - LayoutWidth) / 2.0f, top = (height - LayoutHeight) / 2.0f;
  auto* owner = GetOwnerAs<ZWINGROUP>();
  ZGEOM* objects = FindLoadObjects();
  if (objects && owner) {
    objects->SetPos({left, top, 0.0f});
    if (ZGEOM* parent = objects->GetParent(); parent != owner) {
      // The picture leaves its old group before it joins the owner, so that it does not hang under
      // two parents.
      if (auto* group = dynamic_cast<ZGROUP*>(parent)) group->RemoveChild(objects->GetNode(), true);
      owner->AddChild(objects->GetNode());
    }
  }
  ZGEOM* bar = owner ? owner->FindChild("LoadBar") : nullptr;
  if (!bar)
    if (auto* group = dynamic_cast<ZGROUP*>(objects)) bar = group->FindChild("LoadBar");
  const ZVec3 at = bar ? bar->GetNode()->GetPos() : ZVec3{DefaultBarX, DefaultBarY, 0.0f};
  // Without a screen size the divisions below have no meaning, and the rectangle stays at zero.
  if (width <= 0.0f || height <= 0.0f) return;
  m_loadBarRect[0] = (left + at.x + 4.0f) / width;
  // The bar's y counts upward from the bottom of the layout, while the rectangle counts down from
  // the top. At 640 by 448 with the default place, x is (64 + 4) / 640 = 0.106 and y is (448 - 139
  // - 7 - 4) / 448 = 0.665.
  m_loadBarRect[1] = (top + LayoutHeight - at.y - BarHeight - 4.0f) / height;
  m_loadBarRect[2] = BarWidth / width;
  m_loadBarRect[3] = BarHeight / height;
}

void ZWINGROUP_LoadScreen::CleanText(const char* name) const {
  ZGEOM* objects = FindLoadObjects();
  auto* group = dynamic_cast<ZGROUP*>(objects);
  auto* text = dynamic_cast<ZCHAROBJ*>(group ? group->FindChild(name) : nullptr);
  if (!text) {
    auto* owner = GetOwnerAs<ZWINGROUP>();
    text = dynamic_cast<ZCHAROBJ*>(owner ? owner->FindChild(name) : nullptr);
  }
  if (!text || !text->GetText()) return;
  std::string cleaned;
  for (const char* p = text->GetText(); *p; ++p) {
    const char c = *p == '\n' ? ' ' : *p;
    // Line feeds are already blanks here, so "a\n b" becomes "a b". A single blank at the start is
    // kept, as nothing stands before it.
    if (c == ' ' && !cleaned.empty() && cleaned.back() == ' ') continue;
    cleaned.push_back(c);
  }
  text->SetText(cleaned.c_str());
}

void ZWINGROUP_LoadScreen::OnFrameUpdate() {
  if (m_firstFrame) {
    m_firstFrame = false;
    if (SysInterface)
      SysInterface->SetLoadBarRect(m_loadBarRect[0], m_loadBarRect[1], m_loadBarRect[2], m_loadBarRect[3]);
    CleanText("LoadInfo1");
    CleanText("LoadInfo2");
  }
  ++m_frameCount;
  if (m_frameCount < RequestFrame || !m_sceneName.length()) return;
  // The scene change is carried out at the end of this frame: ask for it once.
  if (ZEngineDataBase* database = EngineDataBase()) {
    // The pop comes before the push so that the new scene takes the place of the top request
    // instead of being stacked on it.
    database->PopSceneRequest();
    database->PushSceneRequest(m_sceneName.c_str());
  }
  // An empty name fails the test above, which keeps later frames from asking again.
  m_sceneName = "";
}
