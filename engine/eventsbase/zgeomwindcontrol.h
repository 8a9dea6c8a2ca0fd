// Wind for plants and other bendable meshes. ZGEOM_WindControl keeps a table of element geoms and a
// strength that drifts, every ten seconds, linearly to a new random target; each frame every element
// in view gets a draw value of its mesh that follows a sine of time with the strength as amplitude.
// Each element carries a ZSTDOBJ_WindElement, which applies the wind once when it comes into view.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
class ZBaseGeom;

class ZGEOM_WindControl : public ZRoutineBase {
 public:
  static constexpr int ElementRecords = 32;
  static constexpr float Period = 10.0f;

  ZGEOM_WindControl();
  ~ZGEOM_WindControl() override;

  // The element table (geom references).
  void ReadProperties(DBREAD* reader) override;
  // Gives every element that resolves its WindElement, and drops the others from the table.
  void OnInit() override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Hands the node its wind value: base + n + sin(time shifted by the node's place) × strength × n,
  // where base and n come from the node's mesh (nothing when the mesh takes no wind).
  void ApplyWind(ZBaseGeom* node);

  float GetStrength() const { return m_strength; }
  REFTAB* GetElements() const { return m_elements; }

 private:
  REFTAB* m_elements;
  float m_phaseTime = 0.0f;
  float m_period = Period;
  float m_lastStrength = 0.0f;
  float m_strength = 0.0f;
  float m_targetStrength = 1.0f;
};

class ZSTDOBJ_WindElement : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD*) override {}
  // Clears the control and asks for the owner's view messages.
  void OnInit() override;
  virtual void SetControl(ZGEOM* controlGeom, ZGEOM_WindControl* control);
  // Coming into view applies the wind at once.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Finds the control routine again on the control geom.
  void PostLoad(int pass) override;

  ZGEOM_WindControl* GetControl() const { return m_control; }

 private:
  // The control geom is kept by reference: an element outliving its control then does nothing.
  u32 m_controlRef = 0;
  ZGEOM_WindControl* m_control = nullptr;
};
