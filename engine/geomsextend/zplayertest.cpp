/*
 * Turns key actions into a player's control flags. The constructor hands a receiver shared by the
 * whole file, which carries the key table, to the engine's input actions, and the destructor
 * releases the map again. UpdateControl looks the map up by that same receiver on each call, so no
 * map pointer is stored. Without input actions or without the map, every action reads as inactive.
 */
#include "engine/geomsextend/zplayertest.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZPlayerTest, "ZPlayer", ZPlayerTest::TypeId, 0);

namespace {

// The entry with the null name ends the table, since GetActionTable hands out a bare pointer
// without a length. UpdateControl looks actions up by these names, so both places must change
// together.
const ZInputActionDesc TestControlActions[] = {
    {"ToggleDebugDisplay", ACTIVATION_TAP, "K_F9+K_LSHIFT", "K_LCONTROL", nullptr, nullptr, 0},
    {"RunModi", ACTIVATION_HOLD, "K_LSHIFT", "0", nullptr, nullptr, 0},
    {"MovementUp", ACTIVATION_HOLD, "K_NUMPAD8", "0", nullptr, nullptr, 0},
    {"MovementDown", ACTIVATION_HOLD, "K_NUMPAD2", "0", nullptr, nullptr, 0},
    {"MovementLeft", ACTIVATION_HOLD, "K_NUMPAD4", "0", nullptr, nullptr, 0},
    {"MovementRight", ACTIVATION_HOLD, "K_NUMPAD6", "0", nullptr, nullptr, 0},
    {"Action", ACTIVATION_TAP, "K_SPACE", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class TestControlProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return TestControlActions; }
  bool StartsEnabled() override { return false; }
};

TestControlProvider g_testControl;

// UpdateControl has a map only when it has input actions, so the test on map also keeps a null
// actions from being used.
bool IsActive(ZInputActions* actions, ZActionMap* map, const char* name) {
  return map && actions->IsActive(map->FindAction(name));
}

}  // namespace

ZPlayerTest::ZPlayerTest(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZPlayer(info, name, node) {
  if (ZInputActions* actions = EngineInputActions()) actions->AddActionMap(&g_testControl, ActionMapName);
}

ZPlayerTest::~ZPlayerTest() {
  if (ZInputActions* actions = EngineInputActions())
    actions->ReleaseActionMap(actions->FindActionMapByReceiver(&g_testControl));
}

void ZPlayerTest::ReadProperties(DBLK* block) {
  ZPlayer::ReadProperties(block);
  block->NextGroup();
}

void ZPlayerTest::UpdateControl() {
  ZInputActions* actions = EngineInputActions();
  ZActionMap* map = actions ? actions->FindActionMapByReceiver(&g_testControl) : nullptr;
  const bool up = IsActive(actions, map, "MovementUp");
  const bool down = IsActive(actions, map, "MovementDown");
  // The number pad walks straight: the turn bits stay clear, so the player neither turns nor leans.
  u32 flags = GetControlFlags() & ~(ControlForward | ControlRun | ControlBackwards | ControlTurnLeft |
                                    ControlTurnRight | ControlInitial | ControlAction);
  // Up wins when both keys are held. RunModi counts only together with up: down with RunModi still
  // gives ControlForward and ControlBackwards, without ControlRun.
  if (up)
    flags |= IsActive(actions, map, "RunModi") ? ControlRun : ControlForward;
  else if (down)
    flags |= ControlForward | ControlBackwards;
  if (IsActive(actions, map, "Action")) flags |= ControlAction;
  // Bits outside the cleared set pass through unchanged; the cleared ones are built anew on each
  // call, so a released key drops its flag.
  SetControlFlags(flags);
}
