// A particle template: a scene object that carries the look and the motion law of one kind of
// sprite particle. Code that wants particles finds a template by name (Find), asks it for the
// scene's particle controller and its index there (GetRootRef) and emits through the controller.
//
// Every template of a scene is listed, in order of construction, in one table reached through the
// scene's value store ("ParticleTemplates", the memory system's handle of the table). A template
// registers with the controller at the end of its initialisation, or on first demand when the
// controller announced itself later.
//
// Invariants after the properties are read: fFriction >= 0.01, the terminal velocity is
// fGravity / fFriction and the ramp holds the colour keys' 128 interpolated colours.
#pragma once

#include "engine/geomsbase/effectpalette.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/zvec3.h"

class REFTAB;

constexpr u32 GEOMTYPE_ZPARTICLETEMPLATE = 0x2000E5;

class ZParticleTemplate : public ZSTDOBJ {
 public:
  // The editor's property declaration of the class.
  static const char PropertyTemplate[];
  // The effect file name keeps at most this many characters.
  static constexpr size_t EffectNameLimit = 511;

  // Enters the scene's template list.
  ZParticleTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Leaves the template list; the list goes with its last entry.
  ~ZParticleTemplate() override;

  // The template a GeomRef names; null for anything else.
  static ZParticleTemplate* Of(u32 ref);
  // The GeomRef of the first listed template whose name is exactly the text (an unnamed one
  // compares as "<NONAME>"); 0 when none matches or there is no list.
  static u32 Find(const char* name);
  // Registers with the scene's controller when not registered yet, then gives the controller's
  // GeomRef (0 when the scene has none) and the template's 1-based index there (0 when none).
  void GetRootRef(u32* controllerRef, s32* index);
  // Finds the next template by name when only its name is known; logs when there is none.
  void ResolveNextTemplate();
  // Reads the effect palette over the colour keys and rebuilds the ramp in place.
  void LoadEffectPalette();

  void ReadProperties(DBLK* block) override;
  // The geom's state, then the controller index.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void PreInit() override;
  // Starts the script, then registers with the controller.
  void PostInit() override;
  void CopyFrom(ZGEOM* other) override;

  s32 GetControllerIndex() const { return m_controllerIndex; }
  void SetControllerIndex(s32 index) { m_controllerIndex = index; }
  const ZVec3& GetTerminalVelocity() const { return m_terminalVelocity; }
  // The 128 packed colours; null until the properties or a saved game were read.
  const u32* GetRamp() const { return m_ramp; }
  const char* GetEffectFileName() const { return m_effectFile.c_str(); }

  float fGravity[3] = {0.0f, -982.0f, 0.0f};
  float fFriction = 0.5f;
  float fMaxAge = 1.0f;
  float fAgeVariation = 0.0f;
  float fScale = 100.0f;
  float fScaleGrow = 1.0f;
  float fScaleAcc = 0.0f;
  float fAngleSpeed = 0.0f;
  float fAngleFactor = 1.0f;
  float fAngleSpeedAcc = 0.0f;
  bool bRandomStartAngle = true;
  u32 rNextTemplate = 0;
  zstring szNextTemplateName;  // empty: none
  s32 ParticleInstances = 0;   // the drawing primitive; 0 keeps the template out of updates and drawing
  float fChanceTransfer = 1.0f;
  float fColorKeys[EffectPaletteKeys * 4] = {};

 private:
  // The scene's template list; made (and its handle stored) when asked to create and there is none.
  static REFTAB* TemplateList(bool create);
  static void DropTemplateList();
  void ReadMotionProperties(DBLK* block);
  void ReadLinkProperties(DBLK* block);
  // Palette, ramp, friction floor and terminal velocity, as after reading the properties.
  void FinishProperties();

  zstring m_effectFile;
  u32* m_ramp = nullptr;
  ZVec3 m_terminalVelocity = {0.0f, 0.0f, 0.0f};
  s32 m_controllerIndex = 0;
  u32 m_listedRef;
};
