/*
 * Lets a tester step through weapon templates and drive the chosen weapon's states.
 * ReadRoutineProperties adds the action map, collects the templates and makes the first weapon.
 * OnFrameUpdate then moves the selection, lists the names, remakes the weapon if it is gone or of
 * another template, and runs the controls last so that they act on the current weapon. m_holdsMap
 * records whether the action map has still to be released.
 */
#include "engine/geomsextend/zgroupweapontest.h"

#include <numbers>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGROUP_WeaponTest, "WeaponTest", "ZGROUP", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// The first controller's buttons: an action bound to a node name that names no node would count as
// held all the time.
const ZInputActionDesc WeaponTestActions[] = {
    {"MenuUp", ACTIVATION_TAP, "GC1_RIGHT1", "0", nullptr, nullptr, 0},
    {"MenuDown", ACTIVATION_TAP, "GC1_RIGHT2", "0", nullptr, nullptr, 0},
    {"Fire", ACTIVATION_HOLD, "GC1_CROSS", "0", nullptr, nullptr, 0},
    {"Reload", ACTIVATION_HOLD, "GC1_TRIANGLE", "0", nullptr, nullptr, 0},
    {"Chamber", ACTIVATION_HOLD, "GC1_CIRCLE", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Row 9 stays empty between the help text and the names.
constexpr int HelpRow = 8;
constexpr int FirstNameRow = 10;

}  // namespace

const ZInputActionDesc* ZGROUP_WeaponTest::Actions::GetActionTable() { return WeaponTestActions; }

ZGROUP_WeaponTest::ZGROUP_WeaponTest()
    : m_controls{{KeyFire, "Fire", IS_ACTIVATE, false},
                 {KeyReload, "Reload", IS_EXTRA1, false},
                 {KeyChamber, "Chamber", IS_EXTRA2, false}} {}

// The input system was given a pointer to the member m_actions, so the map must go before the
// member does. After an earlier OnDeinit m_holdsMap is false and this call does nothing.
ZGROUP_WeaponTest::~ZGROUP_WeaponTest() { OnDeinit(); }

// Set-up -------------------------------------------------------------------------------------------

void ZGROUP_WeaponTest::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ZInputActions* actions = EngineInputActions();
  // A second reading of the properties must not add the map twice.
  if (actions && !m_holdsMap) {
    actions->AddActionMap(&m_actions, ActionMapName);
    m_holdsMap = true;
  }
  m_weaponsGroup = u32(reader->GetInt());
  m_count = 0;
  ZGEOM* weapons = ZGEOM::GeomOf(m_weaponsGroup);
  ZBaseGeom* child = weapons ? weapons->FirstChildNode() : nullptr;
  for (; child && m_count < MaxTemplates; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    // A child that is no group ends the list, while a group of another kind is passed over:
    // template, plain group, template, mesh, template gives two entries.
    if (!geom || !geom->IsGroup()) break;
    if (geom->IsKindOf(ZItemTemplateWeapon::TypeId)) m_templates[m_count++] = ZGEOM::RefOf(geom);
  }
  m_selection = 0;
  SelectWeapon();
}

void ZGROUP_WeaponTest::OnDeinit() {
  ZInputActions* actions = m_holdsMap ? EngineInputActions() : nullptr;
  if (actions) actions->ReleaseActionMap(actions->FindActionMapByReceiver(&m_actions));
  m_holdsMap = false;
}

// Weapons ------------------------------------------------------------------------------------------

ZItemWeapon* ZGROUP_WeaponTest::GetWeapon() const {
  return dynamic_cast<ZItemWeapon*>(ZGEOM::GeomOf(m_weapon));
}

ZItemTemplate* ZGROUP_WeaponTest::Selected() const {
  if (m_selection < 0 || m_selection >= m_count) return nullptr;
  return dynamic_cast<ZItemTemplate*>(ZGEOM::GeomOf(m_templates[m_selection]));
}

void ZGROUP_WeaponTest::SelectWeapon() {
  // Deleting null does nothing. The reference is cleared before the early returns, so a failed
  // creation leaves no stale weapon.
  delete ZGEOM::GeomOf(m_weapon);
  m_weapon = 0;
  auto* group = GetOwnerAs<ZGROUP>();
  ZItemTemplate* itemTemplate = Selected();
  if (!group || !itemTemplate) return;
  ZItem* item = itemTemplate->CreateItem(group, ZItemTemplate::ItemTag);
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  if (!weapon) return;
  m_weapon = ZGEOM::RefOf(weapon);
  weapon->SetTriggerHeld(true);
  ZMat3 mat;
  mat.SetIdentity();
  // Half of pi is a quarter turn, given in the third angle.
  Mat3RotateRowsEuler(mat, {0.0f, 0.0f, std::numbers::pi_v<float> * 0.5f});
  weapon->PlaceAt(mat, {});
}

// Frames -------------------------------------------------------------------------------------------

bool ZGROUP_WeaponTest::Held(int key, const char* action) {
  ZInputActions* actions = EngineInputActions();
  return (SysInterface && SysInterface->DebugKeyDown(key)) || (actions && actions->IsActiveByName(action));
}

// Differs from Held in the debug key alone; for the action, tap or hold comes from the action
// table.
bool ZGROUP_WeaponTest::Pressed(int key, const char* action) {
  ZInputActions* actions = EngineInputActions();
  return (SysInterface && SysInterface->DebugKeyPressed(key)) || (actions && actions->IsActiveByName(action));
}

void ZGROUP_WeaponTest::StepSelection() {
  if (m_count <= 0) return;
  // Both directions wrap: with five templates, up from 0 gives 4 and down from 4 gives 0.
  if (Pressed(KeyHome, "MenuUp")) m_selection = m_selection > 0 ? m_selection - 1 : m_count - 1;
  if (Pressed(KeyEnd, "MenuDown")) m_selection = m_selection < m_count - 1 ? m_selection + 1 : 0;
}

void ZGROUP_WeaponTest::ShowTemplates() {
  if (!SysInterface) return;
  for (int i = 0; i < m_count; ++i) {
    ZGEOM* geom = ZGEOM::GeomOf(m_templates[i]);
    SysInterface->DebugText(0, FirstNameRow + i, i == m_selection ? "+%s" : " %s",
                            geom ? geom->GetShownName() : "<NONAME>");
  }
}

void ZGROUP_WeaponTest::RunControl(Control* control) {
  const bool held = Held(control->key, control->action);
  // Acts on changes. A weapon made while a control is held down therefore enters the state at the
  // next press.
  if (held == control->down) return;
  // Stored before the weapon is looked up, so a press without a weapon is used up and not repeated
  // later.
  control->down = held;
  ZItemWeapon* weapon = GetWeapon();
  if (!weapon) return;
  if (held) {
    weapon->SetState(control->state, nullptr);
    return;
  }
  if (control->state == IS_EXTRA1) weapon->SetAmmoLeft(weapon->GetMagazineSize());
  weapon->SetState(IS_NORMAL, nullptr);
}

void ZGROUP_WeaponTest::OnFrameUpdate() {
  if (SysInterface)
    SysInterface->DebugText(0, HelpRow, "%s",
                            "VK_1/Cross Fire - VK_2/ Mode - VK_3/Triangle Reload - VK_4/Circle Chamber");
  StepSelection();
  ShowTemplates();
  ZItemWeapon* weapon = GetWeapon();
  ZItemTemplate* selected = Selected();
  // With no valid selection the present weapon stays; a creation that failed is tried again in the
  // next frame.
  if (selected && (!weapon || weapon->GetTemplateRef() != ZGEOM::RefOf(selected))) SelectWeapon();
  for (Control& control : m_controls) RunControl(&control);
}
