// The frame's shadow casters: per light, the characters that cast a shadow from it and the scene
// nodes their shadow can fall on. The list writes its result into a caller's buffer of words:
//   word 0                      number of light groups
//   per light group: 3 words    light node; index just past the group's last word; caster groups
//   per caster group: 2 words   caster node; receivers
//   per receiver: 1 word        receiver node
// Groups left empty when they close are taken out again, so every group written has a member. A
// group that does not fit is not opened ("WARNING: Shadow buffer overflow!"); what was written
// before stays valid. Words are pointer-wide: the buffer only lives on the shadow pass's stack.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZBaseGeom;
class ZDrawBase;
class ListUser;
struct ZLightRecord;

// Separating-axis test of a triangle (corners relative to the box centre) against the axis-aligned
// box of the half extents; touching counts as overlapping.
bool TriangleOverlapsBox(const ZVec3& half, const ZVec3& a, const ZVec3& b, const ZVec3& c);
// The plane (normal . x + distance = 0) reaches the box of the half extents centred at the origin.
bool PlaneOverlapsBox(const ZVec3& normal, float distance, const ZVec3& half);

class ZShadowList {
 public:
  static constexpr int CandidateSlots = 128;  // the last slot is a spare: 127 usable entries
  static constexpr int LightHeaderWords = 3;
  static constexpr int CasterHeaderWords = 2;
  // Node flags of the scene that take part in shadows.
  static constexpr u32 CastsShadow = 0x10000;
  static constexpr u32 ReceivesShadow = 0x20000;
  static constexpr u32 CharacterType = 0x200027;            // casters are characters
  static constexpr u32 ControlledCharacterType = 0x200074;  // may be left out at shadow detail 1
  static constexpr float ShadowLength = 1000.0f;            // how far a caster's shadow quad reaches
  static constexpr float ReceiverMargin = 1.2f;             // receiver boxes are enlarged by this

  explicit ZShadowList(ZDrawBase* draw) : m_draw(draw) {}

  void SetBuffer(uword* buffer, u32 words);
  void ClearCandidates() { m_casterCount = m_receiverCount = 0; }
  void AddReceiverCandidate(ZBaseGeom* node) { Append(m_receivers, &m_receiverCount, node); }
  void AddCasterCandidate(ZBaseGeom* node) { Append(m_casters, &m_casterCount, node); }
  int GetCasterCandidateCount() const { return m_casterCount; }
  int GetReceiverCandidateCount() const { return m_receiverCount; }

  bool BeginLight(ZBaseGeom* light);
  void EndLight();
  bool BeginCaster(ZBaseGeom* caster);
  void AddReceiver(ZBaseGeom* node);
  void EndCaster();
  // Writes the light group count into word 0 and answers the buffer.
  uword* FinishBuffer();

  // The casters of one light among the nodes the light-list store says it lights, each with the
  // receivers its shadow quad reaches.
  void BuildForLight(ListUser* store, ZBaseGeom* light);
  // The shadows of the characters the draw base lets cast one, from the light of their first room
  // along its direction, onto the receivers of each of their rooms within a box below them.
  void BuildRoomLightShadows();
  static constexpr int RoomReceiverCapacity = 256;  // geoms collected per room box
  static constexpr float RoomBoxStretch = 1.6f;     // the box's depth over the caster's height
  static constexpr float RoomBoxLift = 50.0f;       // the box starts this far toward the light

 private:
  static void Append(ZBaseGeom** array, int* count, ZBaseGeom* node);
  u32 Remaining() const { return u32(m_end - m_write); }
  void CollectCandidates(ZBaseGeom** nodes, int count, const ZLightRecord& record, ZBaseGeom* light);
  bool IsCasterCandidate(ZBaseGeom* node) const;
  bool IsReceiverCandidate(ZBaseGeom* node) const;
  void AddReceiversOf(ZBaseGeom* caster, const ZVec3& lightPos);
  void AddRoomLightShadows(ZBaseGeom* caster);

  ZBaseGeom* m_receivers[CandidateSlots] = {};
  ZBaseGeom* m_casters[CandidateSlots] = {};
  uword* m_start = nullptr;
  uword* m_write = nullptr;
  uword* m_end = nullptr;
  uword* m_lightGroup = nullptr;
  uword* m_casterGroup = nullptr;
  int m_lightGroups = 0;
  int m_casterCount = 0;
  int m_receiverCount = 0;
  ZDrawBase* m_draw;
};

// Walks a finished buffer: for each light group, its caster groups, each with its receivers.
class ZShadowResult {
 public:
  explicit ZShadowResult(const uword* buffer) : m_buffer(buffer) {}
  int GetLightCount() const { return int(m_buffer[0]); }
  const uword* FirstLight() const { return m_buffer + 1; }
  static const uword* FirstCaster(const uword* light) { return light + ZShadowList::LightHeaderWords; }
  static int CasterCount(const uword* light) { return int(light[2]); }
  // The light group after this one starts where its second word points.
  const uword* NextLight(const uword* light) const { return m_buffer + light[1]; }
  static const uword* Receivers(const uword* caster) { return caster + ZShadowList::CasterHeaderWords; }
  static int ReceiverCount(const uword* caster) { return int(caster[1]); }
  static const uword* NextCaster(const uword* caster) { return Receivers(caster) + ReceiverCount(caster); }

 private:
  const uword* m_buffer;
};
