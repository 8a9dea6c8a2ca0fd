// The gate-light family: a master light controls a set of slave lights (switching them and their
// multiplier with its own, and deleting them with itself); a gate light names its master and its
// gate, and changes the primitive it was given rather than a private copy. Each comes in the three
// kinds of light.
#pragma once

#include "engine/geomsbase/zlight.h"
#include "engine/zstdlib/reftab.h"

template <class Light>
class ZGateLightMasterOf : public Light {
 public:
  static constexpr int SlaveRecords = 4;

  ZGateLightMasterOf(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : Light(info, name, node), m_slaves(SlaveRecords, 0) {}
  // Every slave that still exists goes with its master.
  ~ZGateLightMasterOf() override;

  // Then the slave table of the properties (GateLights).
  void ReadProperties(DBLK* block) override;
  // The slaves first, then the master.
  void TurnOff() override;
  void TurnOn() override;
  void SetMultiplier(float value) override;

  REFTAB* GetSlaves() { return &m_slaves; }

 private:
  // Each slave light that resolves, in table order.
  template <class Step>
  void ForEachSlave(Step step);

  REFTAB m_slaves;
};

template <class Light>
class ZGateLightOf : public Light {
 public:
  using Light::Light;

  // Then MasterLight and Gate.
  void ReadProperties(DBLK* block) override;
  void MakePrimitiveUnique() override {}

  u32 GetMasterLight() const { return m_masterLight; }
  u32 GetGate() const { return m_gate; }

 private:
  u32 m_masterLight = 0;
  u32 m_gate = 0;
};

class ZGateLightMaster : public ZGateLightMasterOf<ZOMNILIGHT> {
 public:
  using ZGateLightMasterOf::ZGateLightMasterOf;
};

class ZGateLightSpotMaster : public ZGateLightMasterOf<ZSPOTLIGHT> {
 public:
  using ZGateLightMasterOf::ZGateLightMasterOf;
};

class ZGateLightSquareSpotMaster : public ZGateLightMasterOf<ZSPOTLIGHTSQUARE> {
 public:
  using ZGateLightMasterOf::ZGateLightMasterOf;
};

class ZGateLightOmni : public ZGateLightOf<ZOMNILIGHT> {
 public:
  using ZGateLightOf::ZGateLightOf;
};

class ZGateLightSpot : public ZGateLightOf<ZSPOTLIGHT> {
 public:
  using ZGateLightOf::ZGateLightOf;
};

class ZGateLightSquareSpot : public ZGateLightOf<ZSPOTLIGHTSQUARE> {
 public:
  using ZGateLightOf::ZGateLightOf;
};
