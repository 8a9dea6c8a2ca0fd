// The suspension of one wheel: a wheel mass (20) resting on the ground and a body mass (200)
// carrying the vehicle, on one vertical line, joined by a damped spring (the spring's first end is
// the wheel mass). Gravity times a load factor presses both down; the wheel mass may not sink below
// the ground height that the last vertical probe measured under it (a probe that misses keeps the
// previous height). The undercarriages own one per wheel, place and step them and read the body
// heights back.
//
// The probe is the scene root's line query; the ground's effect record comes from the hit object's
// material through the engine database's effect table. Debug drawings live in the scene's debug
// geom; their handles are not saved and are removed when the damper goes.
#pragma once

#include "engine/shared/vehicles/cspring.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zvec3.h"

class ZTreeGroup;
struct ZEffectTemplate;

class CDamper {
 public:
  static constexpr float WheelMass = 20.0f;
  static constexpr float BodyMass = 200.0f;

  // Set 1 with its own rest length, load factor 1, no ground found yet.
  CDamper();
  ~CDamper();
  CDamper(const CDamper&) = delete;
  CDamper& operator=(const CDamper&) = delete;

  // The parameter sets of the car types 0 to 3 and of the tank; p is the rest length, 0 for the
  // set's own.
  void SetParams0(float p);
  void SetParams1(float p);
  void SetParams2(float p);
  void SetParams3(float p);
  void SetParamsTank(float p);

  // At rest on the ground probed below the point: the wheel mass on the ground, the body mass the
  // static compression below rest length above it.
  void PlaceAt(const ZVec3& point);
  // The body mass at the point, the wheel mass rest length below it (for a damper turned inside out).
  void Reset(const ZVec3& point);
  void SetXZ(const ZVec3& point) {
    position.x = point.x;
    position.z = point.z;
  }
  // With probe set, a new ground height under the wheel mass measured from height h; otherwise the
  // ground stays. The speed is not used.
  void SetGround(float speed, bool probe, float h, ZTreeGroup* tree);
  // The ground height below (x, h, z), or the previous ground height when the probe misses. With a
  // tree, its own line query from the damper's position.
  float ProbeGround(float h, ZTreeGroup* tree);
  // One step of dt seconds.
  void Step(float dt);
  // Pushes both masses up (10 k and 5 k), giving them speed.
  void Kick(float k);
  // Moves both masses so the body is at h, keeping their speeds and distance.
  void SetBodyHeight(float h);
  ZVec3 GetWheelPoint() const { return {position.x, wheel.position, position.z}; }
  ZVec3 GetBodyPoint() const { return {position.x, body.position, position.z}; }
  float GetWheelHeight() const { return wheel.position; }
  float GetBodyHeight() const { return body.position; }
  // The effect record of the ground the last probe hit; null without a hit or a record for it.
  const ZEffectTemplate* GetGroundMaterial() const { return GroundMaterialOf(probe); }
  // The effect record of the material of the face the line hit; null without a hit or a record.
  static const ZEffectTemplate* GroundMaterialOf(const ZColiLine& line);
  // Draws the damper in the scene's debug geom: a line from the wheel point to the body point and a
  // box of half size 10 at the wheel point.
  void DrawDebug(u32 colour);

  // Position, load factor, bottomed out, gravity, the set values, the bottom-out distance, the
  // spring, both masses and the probe line. Always true; loading joins the spring again.
  bool Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);

  ZVec3 position = {0.0f, 0.0f, 0.0f};  // y: the body's rest height at the last placement
  float loadFactor = 1.0f;
  u8 bottomedOut = 0;
  float gravity = -1000.0f;
  float setValues[2] = {40.0f, 110.0f};  // kept for the record only
  float bottomOutDistance = 60.0f;
  CSpring spring;
  CMassPoint wheel;
  CMassPoint body;
  ZColiLine probe;

 private:
  void SetParams(float g, float value0, float value1, float bottomOut);
  // Both masses at rest, the spring joined and its length state reset.
  void Settle(float wheelHeight, float ground, float bodyHeight);
  void RemoveDebug();

  int m_debugLine = 0;  // 0: none
  int m_debugBox = 0;
};
