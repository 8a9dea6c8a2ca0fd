/*
 * Turns the entrance references of a property block into records of the shared game data,
 * publishes the routine through a scene variable, and runs the steps that lead to the sewer menu.
 * Each record carries the routine's own pointer beside the entrance reference, so the destructor
 * has to take the records out again. A handle read back from the scene goes through FromHandle,
 * which looks it up among the live openers.
 */
#include "LWBackground/opensewer.h"

#include <algorithm>
#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"

// The level data names the class by its owner and short name.
using ZGEOM_OpenSewer = OpenSewer;
ZROUT_CLASSINFO(ZGEOM_OpenSewer, "OpenSewer", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// The openers alive, so that a published handle is taken back only as one of them.
ZLiveSet<OpenSewer>& LiveOpeners() {
  static ZLiveSet<OpenSewer> live;
  return live;
}

bool HasOpenWindow(ZWINDOWS* system) {
  if (!system) return false;
  const std::vector<u32>& stack = system->GetWindowStack();
  // A stack entry counts only while its reference still resolves to a geom.
  return std::any_of(stack.begin(), stack.end(), [](u32 ref) { return ZGEOM::GeomOf(ref) != nullptr; });
}

}  // namespace

OpenSewer::OpenSewer() {
  LevelObjects::Message("OpenSewer");
  LiveOpeners().Add(this);
}

OpenSewer::~OpenSewer() {
  LiveOpeners().Remove(this);
  ZGameData::ForgetInGameData(this);
}

OpenSewer* OpenSewer::FromHandle(REF handle) { return LiveOpeners().FromHandle(handle); }

void OpenSewer::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ZEngineDataBase* database = EngineDataBase();
  // The entries stay unread here, because the saved list already holds their records.
  if (database && database->IsLoadingSaveGame()) return;
  // Single references and tables may be mixed: 5, 9 and then a table of 12 and 13 give four
  // records in that order. The first entry of another type ends the loop.
  for (;;) {
    const int type = reader->PeekType();
    if (type == DBLK_GEOMREF) {
      AddEntrance(u32(reader->GetInt()));
    } else if (type == DBLK_GEOMREFTAB) {
      REFTAB table(ZLWGameData::MaxOpenSewers, 0);
      reader->GetRefTab(&table);
      for (int i = 0; i < table.GetCount(); i++) AddEntrance(u32(table.GetAt(i)));
    } else {
      return;
    }
  }
}

void OpenSewer::AddEntrance(u32 ref) {
  if (ZLWGameData* data = ZLWGameData::Get()) data->openSewers.AppendOrWarn({this, ref, 0}, "open sewers");
}

void OpenSewer::OnInit() {
  ZEngineDataBase* database = EngineDataBase();
  // With either the database or SysMem absent, nothing is published.
  if (database && SysMem)
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(SysMem->RefOf(this)), COMTYPE_REF);
}

void OpenSewer::OpenEntrance(ZLWOpenSewer* record) {
  if (!record) return;
  // The record is marked open even when its entrance no longer resolves.
  if (ZGEOM* entrance = ZGEOM::GeomOf(record->value))
    entrance->ReceiveMessage(LevelObjects::Message("FrameCurrent"), OpenFrame, GetAttachedGeom());
  record->open = 1;
}

void OpenSewer::OpenMenu(u32 entranceRef) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  if (ZGEOM* controller = LevelObjects::LevelControllerGeom())
    owner->SendMessage(controller, LevelObjects::Message("Msg_SaveHeroPosMat"), uword(entranceRef));
  // Without its menu the game would stay paused with nothing to resume it.
  auto* menu = dynamic_cast<ZWINDOW*>(ZLWGameData::FindNamed(MenuName));
  // This test comes before the pause, so a refused menu leaves game and sound running; the hero's
  // position has been sent by then in either case.
  if (!menu || HasOpenWindow(menu->GetSystem())) return;
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(true);
  owner->SendMessage(menu, LevelObjects::Message("Msg_OpenWindow"), 0);
}
