// The check of a scene's primitive records where they come in. Drawing reads a record through the
// buffer's checked view, where a block that does not fit is a failed check; the scene's records come
// from its primitive part, so the load measures each chain a node names against the part (a view
// of the buffer's first bytes, those the part filled) as drawing will read it, and refuses the
// part at the first record that does not fit:
//   - every record of the chain has its header inside the part, and the chain ends;
//   - a drawn record (mesh, skinned mesh, mesh with an extra block, set of lines) has its fixed part,
//     vertex array, index block, bounds block, plane list and extra data blocks inside the part,
//     its strips inside its index block and naming its vertices only, and names no draw entry (the
//     draw base gives records their draw ids at run time).
// A record is checked once however many chains share it. The offset reported is the record's byte
// in the part. The check also keeps the first drawn record whose material names a texture, so the
// load can tell a scene drawn without textures from one whose textures are lost.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/drawing/zprimbufferview.h"
#include "engine/zstdlib/ztypes.h"

class ZPrimChainCheck {
 public:
  // Checks against the view's bytes.
  explicit ZPrimChainCheck(const ZPrimBufferView& part) : m_buffer(part) {}

  // Whether every record of the chain fits; false at the first that does not (GetFailedRecord and
  // GetFailure say which and why). A chain of offset 0 is empty.
  bool Chain(u32 chain);

  // The offset of the record that did not fit, and what of it does not ("its strip 2 reaches past
  // its index block"); 0 and empty while everything fitted.
  u32 GetFailedRecord() const { return m_failedRecord; }
  const std::string& GetFailure() const { return m_failure; }
  // The first drawn record checked whose material id names a texture (its low bits not 0), and that
  // texture's id; both 0 while none did.
  u32 GetTexturedRecord() const { return m_texturedRecord; }
  u32 GetTextureNamed() const { return m_textureNamed; }

 private:
  bool Record(u32 offset, const u8* header);
  bool DrawnRecord(u32 offset, const u8* header);
  // Whether the block the record names at the field (offset 0: none) fits; what it is for the report.
  bool BlockFits(u32 offset, const u8* record, u32 at, u64 bytes, const char* block);
  bool Strips(u32 offset, const u8* record, u32 vertexCount);
  bool Fail(u32 offset, std::string what);
  void NoteTexture(u32 offset, const u8* header);

  const ZPrimBufferView m_buffer;
  std::unordered_set<u32> m_passed;
  u32 m_failedRecord = 0;
  std::string m_failure;
  u32 m_texturedRecord = 0;
  u32 m_textureNamed = 0;
};
