/*
 * Walks a chain of primitive records and measures each one, with the blocks it names, against the
 * view before drawing relies on them. Chain steps from header to header; Record passes drawn types
 * on to DrawnRecord, which tests the fixed part first because the later tests read their offsets
 * and counts from it. The first misfit goes through Fail, whose false travels straight back to the
 * caller of Chain. The set of passed records and the first textured record carry over from one
 * Chain call to the next on the same object.
 */
#include "engine/drawing/zprimchaincheck.h"

#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zprimstrips.h"

namespace {

using R = ZPrimRecord;

// The fixed part drawing reads of a drawn record, by type.
u32 DrawnRecordBytes(u16 type) {
  switch (type) {
    case PRIMTYPE_SKINNED:
      return R::SkinnedBytes;
    case PRIMTYPE_MESHEX:
      return R::MeshExBytes;
    case PRIMTYPE_LINES:
      return R::LinesBytes;
    default:
      return R::MeshBytes;
  }
}

// The extra data blocks a record names (zprimrecord.h): skinned records seven, meshes with an
// extra block two.
int ExtraBlocks(u16 type) {
  if (type == PRIMTYPE_SKINNED) return 7;
  return type == PRIMTYPE_MESHEX ? 2 : 0;
}

}  // namespace

bool ZPrimChainCheck::Chain(u32 chain) {
  // A chain that visits more records than the buffer holds headers goes round in a loop.
  u32 left = m_buffer.GetSize() / R::HeaderBytes;
  for (u32 offset = chain; offset; --left) {
    const u8* header = m_buffer.TrySpan(offset, R::HeaderBytes);
    if (!header) return Fail(offset, "lies past the part's end");
    // With room for 3 headers, three records pass and a fourth visit fails; the chain's start is
    // reported, since a loop has no single record to blame.
    if (left == 0) return Fail(chain, "starts a chain of records that does not end");
    // A shared record is not measured twice, but the walk still goes on through its next offset,
    // so the loop count holds for it too.
    if (!m_passed.count(offset) && !Record(offset, header)) return false;
    m_passed.insert(offset);
    offset = R::GetNext(header);
  }
  return true;
}

bool ZPrimChainCheck::Record(u32 offset, const u8* header) {
  if (ZPrimHeader::IsDrawnType(R::GetType(header))) return DrawnRecord(offset, header);
  return true;
}

bool ZPrimChainCheck::DrawnRecord(u32 offset, const u8* header) {
  const u16 type = R::GetType(header);
  const u8* record = m_buffer.TrySpan(offset, DrawnRecordBytes(type));
  if (!record) return Fail(offset, "lies past the part's end");
  if (u16 id = ZPrimHeader(const_cast<u8*>(header)).GetDrawId())
    return Fail(offset, "names draw entry " + std::to_string(id) + ", which only drawing gives");
  NoteTexture(offset, header);
  const u32 vertexCount = R::Get<u16>(record, R::VertexCountAt);
  // The product is taken in 64 bits: 65535 vertices in 70000 sets make 4587450000, which would
  // wrap in 32.
  const u64 vertices =
      R::IsMeshType(type) ? u64(vertexCount) * R::Get<u32>(record, R::VertexSetsAt) : u64(vertexCount);
  const u32 stride = type == PRIMTYPE_SKINNED ? R::SkinnedVertexBytes : R::VertexBytes;
  if (!BlockFits(offset, record, R::VerticesAt, vertices * stride, "vertex array") ||
      !BlockFits(offset, record, R::IndicesAt, u64(R::Get<u32>(record, R::IndexWordsAt)) * 2,
                 "index block") ||
      !Strips(offset, record, vertexCount) ||
      !BlockFits(offset, record, R::BoundsAt, R::BoundsBytes, "bounds block"))
    return false;
  if (R::IsMeshType(type)) {
    if (!BlockFits(offset, record, R::PlanesAt, 4, "plane list")) return false;
    // The list's length lies in its own first word, so that word is measured before it is read and
    // the whole list after; without a list the size is 0 and passes.
    const u8* planes = m_buffer.TrySpan(R::Get<u32>(record, R::PlanesAt), 4);
    const u64 planeBytes = planes ? 4 + u64(R::Get<u32>(planes, 0)) * R::PlaneBytes : 0;
    if (!BlockFits(offset, record, R::PlanesAt, planeBytes, "plane list")) return false;
  }
  for (int n = 0; n < ExtraBlocks(type); ++n) {
    // Asked with 0 bytes, this only tests that the block's start is not past the end.
    if (!BlockFits(offset, record, R::SkinDataAt(n), 0, "extra data block")) return false;
  }
  return true;
}

bool ZPrimChainCheck::BlockFits(u32 offset, const u8* record, u32 at, u64 bytes, const char* block) {
  const u32 start = R::Get<u32>(record, at);
  if (!start || m_buffer.TrySpan(start, bytes)) return true;
  return Fail(offset, std::string("has its ") + block + " (" + std::to_string(bytes) + " bytes at " +
                          std::to_string(start) + ") past the part's end");
}

bool ZPrimChainCheck::Strips(u32 offset, const u8* record, u32 vertexCount) {
  const u32 words = R::Get<u32>(record, R::IndexWordsAt);
  const u8* block = words ? m_buffer.TrySpan(R::Get<u32>(record, R::IndicesAt), u64(words) * 2) : nullptr;
  const ZPrimStrips::Finding found = ZPrimStrips::FindDamage(block, words, vertexCount);
  const std::string strip = "has its strip " + std::to_string(found.strip);
  switch (found.damage) {
    case ZPrimStrips::Damage::PastBlock:
      return Fail(offset, strip + " reaching past its index block (" + std::to_string(words) + " words)");
    case ZPrimStrips::Damage::PastVertices:
      return Fail(offset, strip + " naming a vertex past the " + std::to_string(vertexCount) + " it has");
    default:
      return true;
  }
}

void ZPrimChainCheck::NoteTexture(u32 offset, const u8* header) {
  if (m_texturedRecord) return;
  if (const u32 texture = R::Get<u16>(header, R::MaterialIdAt) & R::MaterialTextureMask) {
    m_texturedRecord = offset;
    m_textureNamed = texture;
  }
}

bool ZPrimChainCheck::Fail(u32 offset, std::string what) {
  m_failedRecord = offset;
  m_failure = std::move(what);
  return false;
}
