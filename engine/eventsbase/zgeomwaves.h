// The wave parameters routine: level data describes a travelling wave on a geom (wavelength,
// amplitude, period and six further parameters). The routine keeps the parameters and a table of
// per-geom records, but its per-frame step and its per-geom hooks are empty: it deforms nothing, and
// exists so that levels carrying it load, run and unload cleanly.
//
// A record of the table is a GeomRef and eight words, of which the first two hold buffers the
// routine frees when it is removed (the first one only when the vertices are not shared).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
class ZGROUP;

class ZGEOM_Waves : public ZRoutineBase {
 public:
  static constexpr float TwoPi = 6.2831855f;
  static constexpr int TableRecords = 8;
  static constexpr int RecordWords = 8;
  static constexpr int ParamCount = 6;

  ~ZGEOM_Waves() override;

  // Wavelength (metres), amplitude, period (seconds), the six further parameters and whether the
  // vertices are shared; makes the table and adds the owner. A wavelength or period of 0 gives
  // infinite derived values, which nothing uses.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The parameters; the copy makes a table of its own.
  void CopyFrom(ZEventBase* other) override;
  void OnFrameUpdate() override { WaveUpdate(); }
  // Frees the records' buffers and the table.
  void OnDeinit() override { FreeTable(); }

  // The per-frame step: nothing.
  virtual void WaveUpdate() {}
  // AddWaveGeom for every child of the group that resolves.
  virtual void AddGroupChildren(ZGROUP* group);
  // Nothing.
  virtual void AddWaveGeom(ZGEOM* geom) { (void)geom; }

  float GetWaveNumber() const { return m_waveNumber; }
  float GetAmplitude() const { return m_amplitude; }
  float GetAngularFrequency() const { return m_angularFrequency; }
  float GetParam(int index) const { return m_params[index]; }
  bool HasSharedVertices() const { return m_sharedVertices != 0; }
  REFTAB* GetTable() const { return m_table; }

 private:
  void MakeTable();
  void FreeTable();

  float m_waveNumber = 0.0f;  // 2 pi / (wavelength x 100), per engine unit
  float m_amplitude = 0.0f;
  float m_angularFrequency = 0.0f;  // 2 pi / period
  float m_params[ParamCount] = {};
  s32 m_sharedVertices = 0;
  REFTAB* m_table = nullptr;
};
