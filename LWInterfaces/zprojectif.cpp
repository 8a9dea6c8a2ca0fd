#include "LWInterfaces/zprojectif.h"

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/shared/vehicles/zcarif.h"
#include "engine/shared/vehicles/zheliif.h"
#include "engine/shared/vehicles/zmoveonsplineif.h"
#include "engine/shared/vehicles/zpmvif.h"
#include "engine/shared/vehicles/ztankif.h"
#include "engine/shared/vehicles/zvehicleif.h"
#include "engine/system/zsysinterface.h"

ZProjectIf* ProjectInterfacePtr = nullptr;

namespace {

const ScriptInterfaceType GameTypes[] = {
    PerReferenceInterfaceType<ZVehicleIf>("Vehicle_If"),
    PerReferenceInterfaceType<ZCarIf>("Car_If"),
    PerReferenceInterfaceType<ZHeliIf>("Heli_If"),
    PerReferenceInterfaceType<ZPmvIf>("Pmv_If"),
    PerReferenceInterfaceType<ZTankIf>("Tank_If"),
    PerReferenceInterfaceType<ZMoveOnSplineIf>("MoveOnSpline_if"),
};

}  // namespace

std::span<const ScriptInterfaceType> GameInterfaceTypes() { return GameTypes; }

ZProjectIf::ZProjectIf() {}

ZProjectIf::~ZProjectIf() {}

void ZProjectIf::Start() {
  if (!ScriptEngine) return;
  ScriptEngine->AttachModule(ModulePlace, this);
  if (m_started) return;
  m_started = true;
  m_factory.RegisterTypes(ScriptEngine);
  LinkVehicleIf();
  LinkCarIf();
  LinkHeliIf();
  LinkPmvIf();
  LinkTankIf();
  LinkMoveOnSplineIf();
}

void ZProjectIf::Stop() {
  m_started = false;
  if (ScriptEngine && ScriptEngine->GetModule(ModulePlace) == this) ScriptEngine->DetachModule(ModulePlace);
}
