// The HUD widgets' saved records (outside data): whatever the bytes hold, each widget's load either
// fails or leaves a widget that saves and draws nothing out of its bounds. The first byte chooses
// the widget, or the HUD controller's record.
#include <memory>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zosddialogbox.h"
#include "LWBackground/zosdedgeline.h"
#include "LWBackground/zosdfadingtextbox.h"
#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdiconpanel.h"
#include "LWBackground/zosdtext.h"
#include "LWBackground/zosdtextbox.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

constexpr u8 HudKind = 10;

// The HUD controller's record: a load fails or leaves a HUD that saves its lists within bounds.
void LoadHud(ZLoadGame& reader) {
  ZGameOSD hud;
  if (!hud.LoadState(&reader)) return;
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  hud.SaveState(&writer);
}

std::unique_ptr<ZOSDWidget> MakeWidget(u8 kind) {
  switch (kind % 10) {
    case 0:
      return std::make_unique<ZOSDSpriteList>(4);
    case 1:
      return std::make_unique<ZOSDIcon>(3);
    case 2:
      return std::make_unique<ZOSDFrame>();
    case 3:
      return std::make_unique<ZOSDEdgeLine>();
    case 4:
      return std::make_unique<ZOSDText>(3);
    case 5:
      return std::make_unique<ZOSDTextBox>(1);
    case 6:
      return std::make_unique<ZOSDFadingTextBox>();
    case 7:
      return std::make_unique<ZOSDDialogBox>();
    case 8:
      return std::make_unique<ZOSDIconPanel>();
    default:
      return std::make_unique<ZOSDText>(1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size < 1 || size > (1u << 16)) return 0;
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, std::vector<u8>(data + 1, data + size));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  if (data[0] % (HudKind + 1) == HudKind) return LoadHud(reader), 0;
  std::unique_ptr<ZOSDWidget> widget = MakeWidget(data[0]);
  if (!widget->Load(&reader)) return 0;
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  widget->Save(&writer);
  widget->Invalidate();
  widget->Draw(nullptr, nullptr);
  if (auto* dialog = dynamic_cast<ZOSDDialogBox*>(widget.get())) dialog->NextPage();
  return 0;
}
