#include "LWInterfaces/zlwactorif.h"

#include "LWBackground/zlwactor.h"

namespace {

u32 CharacterRefOf(ZGEOM* geom) { return dynamic_cast<ZLWActor*>(geom) ? ZGEOM::RefOf(geom) : 0; }

}  // namespace

ScriptInterfaceMethods& ZLWActorIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZLWActorIf");
  return methods;
}

ZLWActorIf::ZLWActorIf(ZGEOM* geom) : ZActorIf(geom), m_characterRef(CharacterRefOf(geom)) {
  Methods().Ensure(this);
}

ZLWActorIf::ZLWActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZActorIf(stream, buffer), m_characterRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

void ZLWActorIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZActorIf::CallMethod(call);
}

void ZLWActorIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, nullptr, 0);
  ZActorIf::RegisterMethods(list);
}

void ZLWActorIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZActorIf::Save(stream, buffer);
  SaveRef(stream, m_characterRef);
}

ZLWActor* ZLWActorIf::GetCharacter() const { return dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(m_characterRef)); }
