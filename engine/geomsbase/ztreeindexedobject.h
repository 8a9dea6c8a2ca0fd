// One of the five objects a tree group keeps by index for its users. The tree group saves, loads
// and deletes them and passes its indexed operations on; what the data means belongs to the users.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZLoadGame;
class ZSaveGame;

class ZTreeIndexedObject {
 public:
  // A copy of the bytes, the box given.
  ZTreeIndexedObject(const ZVec3& low, const ZVec3& high, const void* data, u32 size);
  ZTreeIndexedObject(const ZTreeIndexedObject&) = delete;
  ZTreeIndexedObject& operator=(const ZTreeIndexedObject&) = delete;
  virtual ~ZTreeIndexedObject();

  virtual void OperationA(uword value, uword second) { (void)value, (void)second; }
  virtual void OperationB(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
  // Its size, its box and its data.
  virtual void Save(ZSaveGame* writer);
  // One object as Save wrote it; null for the size 0 that stands for no object, and for a size
  // that cannot be.
  static ZTreeIndexedObject* Load(ZLoadGame* reader);

  u32 GetSize() const { return m_size; }
  const u8* GetData() const { return m_data; }
  const ZVec3& GetLow() const { return m_low; }
  const ZVec3& GetHigh() const { return m_high; }

 private:
  ZVec3 m_low;
  ZVec3 m_high;
  u8* m_data;
  u32 m_size;
};
