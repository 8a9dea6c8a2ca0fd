#include "engine/drawing/zbonemodifybase.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

bool ZBoneModifyBase::AttachBaseGeomToBone(ZBaseGeom* item, u32 boneKey, const ZMat3* rotation,
                                           const ZVec3* offset) {
  if (m_attachmentCount >= MaxAttachments) return false;
  ZEngineDataBase* database = EngineDataBase();
  u32 ref = database && item ? database->RefFromNode(item) : 0;
  for (int i = 0; i < m_attachmentCount; ++i) {
    if (m_attachments[i].geomRef == ref && m_attachments[i].boneKey == boneKey) return true;
  }
  ZBoneAttachment& attachment = m_attachments[m_attachmentCount++];
  attachment.geomRef = ref;
  attachment.boneKey = boneKey;
  if (rotation) {
    attachment.rotation = *rotation;
  } else {
    attachment.rotation.SetIdentity();
  }
  attachment.offset = offset ? *offset : ZVec3{};
  return true;
}

ZMatPos ZBoneModifyBase::GetBoneTransform(u32 boneKey, const ZMatPos* bones, int boneCount) {
  if (bones && boneKey < u32(boneCount)) return bones[boneKey];
  ZMatPos identity = {};
  identity.mat.SetIdentity();
  return identity;
}

void ZBoneModifyBase::RemoveAttachmentAt(int index) {
  if (!Z_CHECK(index >= 0 && index < m_attachmentCount)) return;
  m_attachments[index] = m_attachments[--m_attachmentCount];
}
