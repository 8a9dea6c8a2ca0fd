// A character's bone modifier, kept to its owner until the bone modifiers are built; the renderer
// module makes one for each animated character that asks.
#pragma once

class ZLNKOBJ;

class ZBoneModifyBase {
 public:
  explicit ZBoneModifyBase(ZLNKOBJ* owner) : m_owner(owner) {}
  ZBoneModifyBase(const ZBoneModifyBase&) = delete;
  ZBoneModifyBase& operator=(const ZBoneModifyBase&) = delete;
  virtual ~ZBoneModifyBase() = default;

  ZLNKOBJ* GetOwner() const { return m_owner; }

 private:
  ZLNKOBJ* m_owner;
};
