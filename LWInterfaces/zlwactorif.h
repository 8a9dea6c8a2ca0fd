// The script interface "LWActor_If": how the script of a game character drives it. One object per
// character (kind 2). Its own methods come first, then the engine's actor, link and geom
// interfaces' at the indices after them.
//
// The own level keeps the character's GeomRef and resolves it on every call; it must still be a
// ZLWActor. A reference that names no geom, or one of another class, leaves the own methods with
// their default results while the engine levels answer as they do.
#pragma once

#include "engine/ScriptInterfaces/zactorif.h"

class ZLWActor;

class ZLWActorIf : public ZActorIf {
 public:
  static constexpr u32 MethodCapacity = 105;

  // Bound to the character (null: nothing); the own level binds it only when it is a ZLWActor.
  explicit ZLWActorIf(ZGEOM* geom);
  // Load constructor: the actor part, then the character's GeomRef.
  ZLWActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "LWActor_If"; }
  // The actor part, then the character's GeomRef as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound character; null when its reference names no geom or no ZLWActor.
  ZLWActor* GetCharacter() const;
  u32 GetCharacterRef() const { return m_characterRef; }

  static ScriptInterfaceMethods& Methods();

 private:
  u32 m_characterRef = 0;
};
