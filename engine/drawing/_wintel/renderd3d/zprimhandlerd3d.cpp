/*
 * Turns a primitive's strip block into index ranges in the window's buffer and draws from them.
 * The validated block is joined into fewer strips, ranges are reserved for these and the indices
 * copied, after which the strips can be submitted each frame. The Reserved mark in a range's start
 * ties the steps together: the copy clears it, and submission skips a range that still carries it.
 */
#include "engine/drawing/_wintel/renderd3d/zprimhandlerd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripjoiner.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"

ZPrimInstDrawEntryX86* ZPrimHandlerD3D::CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) {
  // The cast is unchecked, so the caller must pass a ZDrawD3D.
  return CreateDrawer(instance, static_cast<ZDrawD3D*>(drawBase));
}

ZMeshRecordD3D ZPrimHandlerD3D::Record() const { return ZMeshRecordD3D(m_entry ? m_entry->primitive : 0); }

ZRenderD3D* ZPrimHandlerD3D::GetWindow() const { return m_drawBase ? m_drawBase->GetRenderD3D() : nullptr; }

void ZPrimHandlerD3D::CreateStripIndices(ZIndexReservation* out, const ZMeshRecordD3D& record,
                                         u32 vertexCount, ZDrawD3D* drawBase) {
  u32 words = 0;
  const u16* block = record.GetStrips(vertexCount, &words);
  if (!block) {
    ZLOG("ERROR: primitive %u has no strips that fit its %u vertices", record.GetOffset(), vertexCount);
    out->rangeCount = out->total = 0;
    out->ranges = nullptr;
    out->allocator = drawBase->GetStripIndexAllocator();
    return;
  }
  const std::vector<u16> strips = JoinStrips(block, words);
  ZPrimInstDrawEntryX86::CreateIndexed(out, strips.data(), drawBase->GetStripIndexAllocator());
  if (HasRanges(*out)) CopyStripIndices(out, strips.data(), drawBase->GetRenderD3D());
}

std::vector<u16> ZPrimHandlerD3D::JoinStrips(const u16* block, u32 words) {
  std::vector<u16> list{0};
  size_t lengthAt = 0;
  ZStripJoiner joiner;
  auto put = [&list](u16 index) { list.push_back(index); };
  // Ends the open strip: its length is known only now, so it goes into the word held free at
  // lengthAt. The fresh joiner makes the next strip start a new entry.
  auto close = [&] {
    if (!joiner.Joined()) return;
    list[lengthAt] = u16(joiner.Joined());
    ++list[0];
    joiner = ZStripJoiner();
  };
  ZPrimStrips strips(reinterpret_cast<const u8*>(block), words);
  const u8* indices = nullptr;
  u32 length = 0;
  while (strips.Next(&indices, &length)) {
    if (length < 3) continue;
    // The length is worked out before adding, with what the join itself costs. With 65530 indices
    // joined, a strip of 10 would pass 65535 and overflow the 16-bit length, so the open strip is
    // closed first.
    if (ZStripJoiner::JoinedLength(joiner.Joined(), length) > MaxStripLength) close();
    if (!joiner.Joined()) {
      lengthAt = list.size();
      list.push_back(0);
    }
    joiner.Add(indices, length, put);
  }
  // The loop closes a strip only when the next one does not fit, so the last is still open here.
  close();
  return list;
}

bool ZPrimHandlerD3D::CopyStripIndices(ZIndexReservation* ranges, const u16* strips, ZRenderD3D* window) {
  u8* buffer = window ? window->StripIndexBuffer().LockAll() : nullptr;
  if (!buffer) return false;
  const u16* strip = strips + 1;
  for (u32 i = 0; i < ranges->rangeCount; ++i) {
    ZIndexRange& range = ranges->ranges[i];
    if (range.start & ZPrimInstDrawEntryX86::Reserved) {
      // The mark has to go before the start is used as an offset into the buffer.
      range.start = ZPrimInstDrawEntryX86::StartOf(range);
      memcpy(buffer + size_t(range.start) * 2, strip + 1, size_t(range.count) * 2);
    }
    // Steps over the length word and the indices, 6 words for a strip of 5. This happens for
    // ranges already copied too, which keeps strips and ranges in step.
    strip += 1 + strip[0];
  }
  return true;
}

void ZPrimHandlerD3D::SubmitStrips(const ZIndexReservation& ranges, u32 vertexCount) {
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  if (!device || !ranges.ranges) return;
  for (u32 i = 0; i < ranges.rangeCount; ++i) {
    const ZIndexRange& range = ranges.ranges[i];
    // A strip whose indices never reached the buffer, or one without a triangle, draws nothing.
    if ((range.start & ZPrimInstDrawEntryX86::Reserved) || range.count < 3) continue;
    // A strip of n indices holds n - 2 triangles, so 5 indices draw 3.
    device->DrawIndexedPrimitive(d3d8::PrimitiveType::TriangleStrip, 0, vertexCount, range.start,
                                 range.count - 2);
  }
}

// The size is in floats, 12 a bone: 20 bones give 240.
const float* ZPrimHandlerD3D::BoneMatricesOf(const ZGeomEntry* geom, u32* floats) {
  *floats = geom && geom->skin ? u32(geom->boneCount) * BoneFloats : 0;
  return *floats ? reinterpret_cast<const float*>(geom->skin->GetBoneMatrices2(geom->boneCount)) : nullptr;
}
