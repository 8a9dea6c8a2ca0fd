// The environment light: the light object that gives a room its ambient light and fog. The light
// lists take the nearest environment above a node as that node's first light and leave
// environments out of the ordinary light lists. An environment can name two other environments
// that serve characters, one for their lighting and one for their shadows; both are found again
// whenever the scene is set up, and the flags of this class always come from the scene's
// properties, never from a saved game.
#pragma once

#include "engine/geomsbase/zlight.h"

// Light flag bits the environment adds to the light's word.
enum : u32 {
  ENVFLAG_AMBIENT = 0x1000,
  ENVFLAG_FOG = 0x2000,
  ENVFLAG_CHARACTERLIGHT = 0x4000,
  ENVFLAG_CHARACTERSHADOW = 0x8000,
};

enum : u32 { GEOMTYPE_ZENVIRONMENT = 0x80000D };

class ZENVIRONMENT : public ZLIGHT {
 public:
  static const char PropertyTemplate[];
  // The name of the environments that may serve characters.
  static const char CharacterPattern[];

  // Ambient light and fog on.
  ZENVIRONMENT(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  // No extent: the box is cleared.
  bool GetBounds() override;
  // The light's record; the environment's own flags stay those the scene set up.
  bool Load(ZLoadGame* reader) override;
  bool GetUserFlag() override { return false; }
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The character environments: for an environment that serves no characters itself, the last of
  // its siblings named like CharacterPattern with the character light (and the last with the
  // character shadow) setting.
  void PreInit() override;
  // The light's properties, then AmbientEnable, FogEnable and the optional CharacterLight and
  // CharacterShadow; blocks of older layouts are read with a warning.
  void ReadProperties(DBLK* block) override;
  // Writes the value into the intensity word of the light's own primitive and marks the light for
  // refresh.
  void SetLightValue(float value) override;

  // The environment that lights characters, and the one for their shadows: this one unless set-up
  // found another (and while that one still exists).
  virtual ZENVIRONMENT* GetCharacterLightEnv();
  virtual ZENVIRONMENT* GetCharacterShadowEnv();

  bool IsAmbientEnabled() const { return (GetLightFlags() & ENVFLAG_AMBIENT) != 0; }
  bool IsFogEnabled() const { return (GetLightFlags() & ENVFLAG_FOG) != 0; }

 private:
  ZENVIRONMENT* LinkedOrSelf(u32 ref);

  // GeomRefs of the character environments; 0 for this one.
  u32 m_characterLight = 0;
  u32 m_characterShadow = 0;
};
