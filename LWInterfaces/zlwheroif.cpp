/*
 * Lets scripts act on a hero through a stored reference rather than a pointer. A script call
 * enters through CallMethod, which tries the method table shared by all instances and falls back
 * to ZLinkIf. Each handler then looks the hero up again through GetHero and copes with null, so a
 * missing hero means no action or a result of 0.
 */
#include "LWInterfaces/zlwheroif.h"

#include <iterator>

#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWInterfaces/herospawn.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZLWHeroIf::s_methodDefs[] = {
    {"ShowNotice", ScriptMethod<&ZLWHeroIf::ShowNotice>},              // 0
    {"Resurrect", ScriptMethod<&ZLWHeroIf::Resurrect>},                // 1
    {"BeamToSpawnpoint", ScriptMethod<&ZLWHeroIf::BeamToSpawnpoint>},  // 2
    {"BeamToRef", ScriptMethod<&ZLWHeroIf::BeamToRef>},                // 3
    {"GetTeam", ScriptMethod<&ZLWHeroIf::GetTeam>},                    // 4
    {"GetPlayerNumber", ScriptMethod<&ZLWHeroIf::GetPlayerNumber>},    // 5
};

namespace {

// A null geom, or one that is not a ZLWHERO, gives 0 instead of a reference.
u32 HeroRefOf(ZGEOM* geom) { return dynamic_cast<ZLWHERO*>(geom) ? ZGEOM::RefOf(geom) : 0; }

}  // namespace

ScriptInterfaceMethods& ZLWHeroIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZLWHeroIf");
  return methods;
}

ZLWHeroIf::ZLWHeroIf(ZGEOM* geom) : ZLinkIf(geom), m_heroRef(HeroRefOf(geom)) { Methods().Ensure(this); }

// The base constructor reads its part of the stream first, then the hero reference, matching the
// write order in Save. Changing one side alone would misread the data.
ZLWHeroIf::ZLWHeroIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZLinkIf(stream, buffer), m_heroRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

void ZLWHeroIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZLinkIf::CallMethod(call);
}

void ZLWHeroIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZLinkIf::RegisterMethods(list);
}

void ZLWHeroIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZLinkIf::Save(stream, buffer);
  SaveRef(stream, m_heroRef);
}

// The cast also turns a reference to some other kind of geom into null.
ZLWHERO* ZLWHeroIf::GetHero() const { return dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_heroRef)); }

void ZLWHeroIf::ShowNotice(ScriptCall& c) {
  ZLWHERO* hero = GetHero();
  ZLWGameData* data = ZLWGameData::Get();
  if (!hero || !data || !c.Has(1)) return;
  const s32 player = hero->GetPlayerNumber();
  // Player numbers start at 1 but OSD indexes at 0, so player 1 uses OSD 0. A number outside 1 to
  // MaxPlayers drops the notice.
  ZGameOSD* osd = player >= 1 && player <= ZLWHERO::MaxPlayers ? data->GetGameOSD(player - 1) : nullptr;
  if (osd) osd->ShowNotice(c.Text(0), 0xFFFFFFFFu, 0);
}

void ZLWHeroIf::Resurrect(ScriptCall&) {
  if (ZLWHERO* hero = GetHero()) hero->Resurrect();
}

void ZLWHeroIf::BeamToSpawnpoint(ScriptCall&) {
  if (ZLWHERO* hero = GetHero()) HeroSpawn(hero).BeamToSpawnpoint();
}

void ZLWHeroIf::BeamToRef(ScriptCall& c) {
  ZLWHERO* hero = GetHero();
  if (hero && c.Has(1)) HeroSpawn(hero).BeamToRef(c.Payload(0));
}

void ZLWHeroIf::GetTeam(ScriptCall& c) {
  ZLWHERO* hero = GetHero();
  c.SetInt(0, hero ? hero->GetTeamId() : 0);
}

void ZLWHeroIf::GetPlayerNumber(ScriptCall& c) {
  ZLWHERO* hero = GetHero();
  c.SetInt(0, hero ? hero->GetPlayerNumber() : 0);
}
