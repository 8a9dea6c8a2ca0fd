// The script interface "LWHero_If": what the script of a player's hero calls on its hero. One object
// per hero (kind 2). Its own methods come first, then the link interface's and the geom
// interface's, at the indices after them.
//
// Each level keeps its own GeomRef: the link and geom levels their bound geom, this level the hero.
// The hero is resolved on every call and must still be a ZLWHERO; a reference that names no geom,
// or one of another class (a loaded game that no longer matches), leaves the own methods with their
// default results while the base levels answer as they do for any geom.
#pragma once

#include "engine/ScriptInterfaces/zlinkif.h"

class ZLWHERO;

class ZLWHeroIf : public ZLinkIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the geom; the own level binds it only when it is a hero (null: nothing).
  explicit ZLWHeroIf(ZGEOM* geom);
  // Load constructor: the link part (its two GeomRefs), then the hero's.
  ZLWHeroIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "LWHero_If"; }
  // The link part, then the hero's GeomRef as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound hero; null when its reference names no geom or no hero.
  ZLWHERO* GetHero() const;
  u32 GetHeroRef() const { return m_heroRef; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  // The text on the HUD of the hero's player (1-4; none for another number).
  void ShowNotice(ScriptCall& c);
  void Resurrect(ScriptCall& c);
  // The first safe spawn point of the hero's own list or of its team's bunkers, nearest first;
  // without one a random entry of its own list.
  void BeamToSpawnpoint(ScriptCall& c);
  // Onto the referenced object, turned to face opposite the object's forward axis.
  void BeamToRef(ScriptCall& c);
  void GetTeam(ScriptCall& c);
  void GetPlayerNumber(ScriptCall& c);

  u32 m_heroRef = 0;
};
