// The renderer module's primitive control: the one object through which the scene reads and edits
// the primitives its nodes carry. Kept to what lights and shapes ask of it until the renderer keeps
// its primitive buffer: light records by kind, new light primitives, the box of a primitive,
// private copies of shared primitives, and the keys of shape primitives. A primitive is named by a
// non-zero 32-bit reference (0: none); here the references number the records the control holds.
#pragma once

#include <memory>
#include <vector>

#include "engine/zstdlib/zvec3.h"

// Light kinds of the renderer.
enum : u32 {
  LIGHTKIND_SPOT = 0,
  LIGHTKIND_POINT = 1,
  LIGHTKIND_SPOTEX = 2,  // a spot with the extra word: the aspect of a square spot
  LIGHTKIND_CONSTANT = 3,
};

// A light as the primitive control hands it out and takes it back, word by word. Each kind uses
// the leading words: point lights 9, spots 14, spots with the extra word 15.
struct ZLightRecord {
  static constexpr int PointWords = 9;
  static constexpr int SpotWords = 14;
  static constexpr int SpotExWords = 15;

  u32 renderer[4] = {};  // [0]-[3] the renderer's
  u32 colour = 0;        // [4] 0x00RRGGBB
  float multiplier = 0;  // [5]
  float nearRange = 0;   // [6]
  float farRange = 0;    // [7]
  float inverse = 0;     // [8] the renderer's
  float fallOff = 0;     // [9] radians
  float hotSpot = 0;     // [10] radians
  float cone[3] = {};    // [11]-[13] the renderer's
  float aspect = 0;      // [14]
};
static_assert(sizeof(ZLightRecord) == 60, "fifteen words");

// One key of a shape primitive: the key position and its two Bezier control points.
struct ZShapeKey {
  ZVec3 position;
  ZVec3 control1;
  ZVec3 control2;
};
static_assert(sizeof(ZShapeKey) == 36, "shape keys are 36-byte records");

class ZPrimControlBase {
 public:
  ZPrimControlBase();
  ZPrimControlBase(const ZPrimControlBase&) = delete;
  ZPrimControlBase& operator=(const ZPrimControlBase&) = delete;
  virtual ~ZPrimControlBase();

  // A new zeroed light primitive of the kind; the constant kind (and any other) calls the
  // fatal-error hook and gives 0.
  virtual u32 CreateLight(u32 kind);
  // The words of the kind copied out of, or into, a light primitive; false (nothing copied) when
  // the reference names no light.
  virtual bool GetPointLight(u32 primitive, ZLightRecord* out);
  virtual bool GetSpotLight(u32 primitive, ZLightRecord* out);
  virtual bool GetSpotLightEx(u32 primitive, ZLightRecord* out);
  virtual bool SetPointLight(u32 primitive, const ZLightRecord& record);
  virtual bool SetSpotLight(u32 primitive, const ZLightRecord& record);
  virtual bool SetSpotLightEx(u32 primitive, const ZLightRecord& record);
  // The box of a primitive in its node's frame: a light's reaches its range around the light, a
  // shape's holds its keys and control points. False for 0 and unknown references.
  virtual bool GetPrimBounds(u32 primitive, ZVec3* centre, ZVec3* halfSize);
  // Whether several nodes may carry the primitive (primitives that came with the scene).
  virtual bool IsPrimShared(u32 primitive);
  // A private copy of the primitive; 0 for an unknown reference.
  virtual u32 DuplicatePrim(u32 primitive, u32 flags);
  // The keys of a shape primitive; 0 and null for any other.
  virtual int GetShapeKeyCount(u32 primitive);
  virtual ZShapeKey* GetShapeKeys(u32 primitive);
  // The material index of the primitive's record (which selects the scene's material description);
  // false, with nothing written, for 0 and unknown references. The primitives held here carry no
  // material: they answer 0.
  virtual bool GetPrimMaterialIndex(u32 primitive, u32* materialIndex);
  // The bone records of a skinned primitive, BoneRecordBytes each, the bone's parent index (-1 for
  // the root) as the 32-bit word at BoneParentAt; null for other primitives.
  virtual const u8* GetBoneRecords(u32 primitive) { return (void)primitive, nullptr; }
  static constexpr u32 BoneRecordBytes = 48;
  static constexpr u32 BoneParentAt = 12;

  // What the scene loader brings until the renderer loads primitives: a shape primitive with a copy
  // of the keys, and the mark of a primitive shared between nodes.
  u32 CreateShape(const ZShapeKey* keys, int count);
  void SetPrimShared(u32 primitive, bool shared);

 private:
  struct Primitive;
  Primitive* Find(u32 primitive);
  Primitive* FindLight(u32 primitive);
  u32 Add(std::unique_ptr<Primitive> primitive);
  bool CopyOut(u32 primitive, ZLightRecord* out, int words);
  bool CopyIn(u32 primitive, const ZLightRecord& record, int words);

  std::vector<std::unique_ptr<Primitive>> m_primitives;
};

// The primitive control of the running renderer module; null without renderer or control.
ZPrimControlBase* GetRendererPrimControl();
