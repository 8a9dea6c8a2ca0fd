// A character's bone modifier, kept to its owner, its table of geoms attached to bones and a bone's
// transform until the bone modifiers are built; the renderer module makes one for each animated
// character that asks. The draw base reads the attachments to place attached geoms every frame and to
// release their draw entries with the character's.
#pragma once

#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZLNKOBJ;

// A geom carried on a bone: its GeomRef, the bone's key, and its rotation and offset in the bone's
// frame.
struct ZBoneAttachment {
  u32 geomRef;
  u32 boneKey;
  ZMat3 rotation;
  ZVec3 offset;
};

class ZBoneModifyBase {
 public:
  static constexpr int MaxAttachments = 8;

  explicit ZBoneModifyBase(ZLNKOBJ* owner) : m_owner(owner) {}
  ZBoneModifyBase(const ZBoneModifyBase&) = delete;
  ZBoneModifyBase& operator=(const ZBoneModifyBase&) = delete;
  virtual ~ZBoneModifyBase() = default;

  ZLNKOBJ* GetOwner() const { return m_owner; }

  // Carries the item's node on the bone: false when 8 items are attached; an item already on that
  // bone stays attached once. A null rotation is the identity, a null offset zero.
  virtual bool AttachBaseGeomToBone(ZBaseGeom* item, u32 boneKey, const ZMat3* rotation, const ZVec3* offset);
  // The model-space transform of the bone of the key, out of the character's bone matrices (one per
  // bone); identity and origin for a key past the bones.
  virtual ZMatPos GetBoneTransform(u32 boneKey, const ZMatPos* bones, int boneCount);

  int GetAttachmentCount() const { return m_attachmentCount; }
  ZBoneAttachment& GetAttachment(int index) { return m_attachments[index]; }
  // The last attachment takes the place of the one removed.
  void RemoveAttachmentAt(int index);

 private:
  ZLNKOBJ* m_owner;
  int m_attachmentCount = 0;
  ZBoneAttachment m_attachments[MaxAttachments] = {};
};
