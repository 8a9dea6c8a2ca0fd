#include "LWInterfaces/zlwheroif.h"

#include "LWBackground/zlwhero.h"

namespace {

u32 HeroRefOf(ZGEOM* geom) { return dynamic_cast<ZLWHERO*>(geom) ? ZGEOM::RefOf(geom) : 0; }

}  // namespace

ScriptInterfaceMethods& ZLWHeroIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZLWHeroIf");
  return methods;
}

ZLWHeroIf::ZLWHeroIf(ZGEOM* geom) : ZLinkIf(geom), m_heroRef(HeroRefOf(geom)) { Methods().Ensure(this); }

ZLWHeroIf::ZLWHeroIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZLinkIf(stream, buffer), m_heroRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

void ZLWHeroIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZLinkIf::CallMethod(call);
}

void ZLWHeroIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, nullptr, 0);
  ZLinkIf::RegisterMethods(list);
}

void ZLWHeroIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZLinkIf::Save(stream, buffer);
  SaveRef(stream, m_heroRef);
}

ZLWHERO* ZLWHeroIf::GetHero() const { return dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_heroRef)); }
