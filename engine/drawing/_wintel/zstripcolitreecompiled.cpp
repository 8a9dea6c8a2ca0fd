/*
 * Runs line and box queries on the triangle strips held in the renderer's primitive buffer, and
 * cuts strips into pieces that can be gathered. Each operation resolves a mesh offset into a
 * short-lived MeshView, whose readers check word and vertex indices against the buffer. Chain
 * queries walk whole strips, while strip references name a piece by position, length and parity;
 * both walks swap two vertices of odd triangles to keep the winding. BuildStripRefs makes
 * references without a length, which SetStripRefLength then adds, and its list goes back through
 * FreeStripRefSets. StripRefFits tests quietly the limits that ClipStripToBox relies on.
 */
#include "engine/drawing/_wintel/zstripcolitreecompiled.h"

#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// What the strip operations read of one mesh record, checked against the buffer once.
struct MeshView {
  // Both pointers are borrowed from the primitive control, so a view is made afresh for each
  // operation and not stored.
  const u8* vertices = nullptr;
  u32 vertexCount = 0;
  const u8* indices = nullptr;
  // Counts 16-bit indices, not bytes.
  u32 words = 0;
  u32 flags = 0;

  // Answers false without a primitive control, for offset 0 and for a record that is not a mesh.
  // True does not promise that the arrays exist, so the readers below test the pointers again.
  bool Load(u32 mesh) {
    ZPrimControlBase* prims = GetRendererPrimControl();
    if (!prims || !mesh || prims->GetPrimType(mesh) != PRIMTYPE_MESH) return false;
    vertices = prims->GetVertexArray(mesh, ZPrimRecord::VertexBytes, &vertexCount);
    indices = prims->GetIndexBlock(mesh, &words);
    flags = prims->GetMeshFlags(mesh);
    return true;
  }
  // The position of the vertex a word of the index block names; a failed check when either does
  // not fit.
  bool VertexAt(u32 word, ZVec3* out) const {
    bool indexFits = indices && word < words;
    if (!Z_CHECK(indexFits)) return false;
    return Vertex(LoadLE16(indices + 2 * word), out);
  }
  bool Vertex(u32 index, ZVec3* out) const {
    bool vertexFits = vertices && index < vertexCount;
    if (!Z_CHECK(vertexFits)) return false;
    // Copies the position from the start of the vertex; memcpy makes no demand on the alignment of
    // the buffer.
    memcpy(out, vertices + ZPrimRecord::VertexBytes * index, sizeof *out);
    return true;
  }
};

// The index positions a gathered piece takes: an odd piece begins one index earlier, so that its
// first triangle keeps its winding.
void PieceIndices(const ZStripRef& ref, u32* first, u32* count) {
  *first = ref.Position();
  *count = ref.Length();
  // Position 7 with length 3 and odd parity becomes first 6, count 4: the wanted triangle (7, 8,
  // 9) is then the second of the strip, where odd winding is expected. At position 0 there is no
  // earlier index to take.
  if (ref.Odd() && *first > 0) {
    --*first;
    ++*count;
  }
}

// Each face of the box has one bit. With half sizes of 1, the point (2, 0, -3) gives 1 + 32 = 33.
// A point exactly on a face sets no bit for it, and a bit shared by three vertices puts their
// triangle wholly beyond that face.
u8 Outcode(const ZVec3& p, const ZVec3& half) {
  u8 code = 0;
  if (p.x > half.x)
    code |= 1;
  else if (p.x < -half.x)
    code |= 2;
  if (p.y > half.y)
    code |= 4;
  else if (p.y < -half.y)
    code |= 8;
  if (p.z > half.z)
    code |= 16;
  else if (p.z < -half.z)
    code |= 32;
  return code;
}

// The triangles of a piece from its first index position: even parity (p, p+1, p+2), odd
// (p, p+2, p+1). visit(position, a, b, c) answers true to stop.
template <class Visit>
bool ForEachPieceTriangle(const MeshView& mesh, const ZStripRef& ref, Visit visit) {
  u32 first = ref.Position(), end = first + ref.Length();
  bool odd = ref.Odd();
  // Position 10 with length 5 visits 10, 11 and 12. Adding 2 to p, not subtracting it from end,
  // keeps lengths below 3 from wrapping round; they visit nothing.
  for (u32 p = first; p + 2 < end; ++p, odd = !odd) {
    ZVec3 a, b, c;
    // An unreadable vertex ends the walk with the same answer as a walk that was never stopped;
    // hits the visitor has already recorded remain.
    if (!mesh.VertexAt(p, &a) || !mesh.VertexAt(p + 1, &b) || !mesh.VertexAt(p + 2, &c)) return false;
    if (odd) std::swap(b, c);
    if (visit(p, a, b, c)) return true;
  }
  return false;
}

// The strips of a mesh: visit(indices, length, firstWord) for each, firstWord the position of its
// first index in the block.
template <class Visit>
void ForEachStrip(const MeshView& mesh, Visit visit) {
  // Next() hands out pointers into the index block, so the byte distance halved is the word
  // position: a strip 24 bytes in has firstWord 12.
  ZPrimStrips strips(mesh.indices, mesh.words);
  const u8* indices;
  u32 length;
  while (strips.Next(&indices, &length)) visit(indices, length, u32(indices - mesh.indices) / 2);
}

// The triangles of one strip, parity even at its start; visit(k, a, b, c), k the triangle's number.
template <class Visit>
void ForEachStripTriangle(const MeshView& mesh, const u8* indices, u32 length, Visit visit) {
  for (u32 k = 0; k + 2 < length; ++k) {
    ZVec3 a, b, c;
    // An unreadable vertex gives up the rest of this strip only; the caller goes on with the next
    // one.
    if (!mesh.Vertex(ZPrimStrips::Index(indices, k), &a) ||
        !mesh.Vertex(ZPrimStrips::Index(indices, k + 1), &b) ||
        !mesh.Vertex(ZPrimStrips::Index(indices, k + 2), &c))
      return;
    if (k & 1) std::swap(b, c);
    visit(k, a, b, c);
  }
}

// A hit within the record's bounds: 0 <= t, t below its fraction, t at most 1.
bool AcceptHit(ZCollisionBoxHit* hit, const ZVec3& start, const ZVec3& delta, const ZVec3& a, const ZVec3& b,
               const ZVec3& c, bool twoSided, s32 position) {
  float t;
  // The record's t is both limit and result, so the caller must set it beforehand. Each accepted
  // hit lowers it: starting from 1, triangles at 0.6, 0.8 and 0.3 leave 0.3. The negated form also
  // refuses a t that is not a number.
  if (!RayTriangleIntersect(start, delta, a, b, c, t, twoSided) || !(t >= 0.0f && t < hit->t && t <= 1.0f))
    return false;
  hit->t = t;
  hit->a = a;
  hit->b = b;
  hit->c = c;
  hit->triangle = position;
  return true;
}

}  // namespace

bool ZStripColiTreeCompiled::CollideStripRefLine(ZCollisionBoxHit* hit, ZStripRef ref, const ZVec3& start,
                                                 const ZVec3& delta, bool twoSided, u32 mask) {
  MeshView mesh;
  if (!mesh.Load(ref.mesh) || !(mesh.flags & mask)) return false;
  bool accepted = false;
  ForEachPieceTriangle(mesh, ref, [&](u32 p, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
    // Returns false even after a hit, because a later triangle of the piece may be nearer.
    accepted |= AcceptHit(hit, start, delta, a, b, c, twoSided, s32(p));
    return false;
  });
  if (!accepted) return false;
  hit->point = start + delta * hit->t;
  // Packs the hit like a strip reference: the triangle's first index position in the upper bits
  // and a length of 3 indices, one triangle, in the lower.
  hit->id0 = u32(hit->triangle) << ZStripRef::PositionShift | 3;
  hit->id1 = ref.mesh;
  return true;
}

bool ZStripColiTreeCompiled::StripRefHitsLine(ZStripRef ref, const ZVec3& start, const ZVec3& delta,
                                              bool twoSided, u32 mask) {
  MeshView mesh;
  if (!mesh.Load(ref.mesh) || !(mesh.flags & mask)) return false;
  // Any hit settles the answer, so the walk stops at the first one and t is discarded.
  return ForEachPieceTriangle(mesh, ref, [&](u32, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
    float t;
    return RayTriangleIntersect(start, delta, a, b, c, t, twoSided);
  });
}

bool ZStripColiTreeCompiled::CollidePrimChainLine(ZCollisionBoxHit* hit, u32 chain, const ZVec3& start,
                                                  const ZVec3& delta, bool twoSided, u32 mask) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims) return false;
  bool any = false;
  prims->ForEachChainRecord(chain, [&](u32 offset, u8*) {
    MeshView mesh;
    // Returning true moves on to the next record, so a mesh that is unusable or masked out does
    // not end the chain.
    if (!mesh.Load(offset) || !(mesh.flags & mask)) return true;
    ForEachStrip(mesh, [&](const u8* indices, u32 length, u32) {
      bool accepted = false;
      ForEachStripTriangle(mesh, indices, length, [&](u32 k, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
        // The hit's t carries over from strip to strip and mesh to mesh, so the nearest hit of the
        // whole chain survives. The triangle number k counts from the start of its own strip.
        accepted |= AcceptHit(hit, start, delta, a, b, c, twoSided, s32(k));
      });
      if (!accepted) return;
      any = true;
      hit->point = start + delta * hit->t;
      // A chain hit names no strip piece, so identifiers left by an earlier query are cleared.
      hit->id0 = hit->id1 = 0;
    });
    return true;
  });
  return any;
}

bool ZStripColiTreeCompiled::OverlapPrimChainBox(u32 chain, u32 mask, const ZMat3& orientation,
                                                 const ZVec3& centre, const ZVec3& halfSizes) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims) return false;
  ZMat3 unit = orientation;
  // Dividing each row by its half size turns the box into a cube of half size 1. Row 0 goes with z
  // and row 2 with x: with halfSizes.x = 4, row 2 is scaled by 0.25 and a distance of 4 along it
  // measures 1. All half sizes must be non-zero.
  unit.r[0] = unit.r[0] * (1.0f / halfSizes.z);
  unit.r[1] = unit.r[1] * (1.0f / halfSizes.y);
  unit.r[2] = unit.r[2] * (1.0f / halfSizes.x);
  bool overlap = false;
  prims->ForEachChainRecord(chain, [&](u32 offset, u8*) {
    MeshView mesh;
    // Only the low eight bits of the mask count here, whereas the line queries use all of it.
    if (!mesh.Load(offset) || !(mesh.flags & (mask & 0xFF))) return true;
    ForEachStrip(mesh, [&](const u8* indices, u32 length, u32) {
      ForEachStripTriangle(mesh, indices, length, [&](u32, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
        // Once an overlap is found the short circuit skips further box tests; the current mesh is
        // still walked to its end, and the chain stops after it.
        overlap = overlap || TriangleBoxOverlap(centre, unit, a, b, c);
      });
    });
    return !overlap;
  });
  return overlap;
}

void ZStripColiTreeCompiled::SetStripRefLength(ZStripRef* destination, const ZStripRef& source, u32 length) {
  // The length is merged with OR, so the source must have none yet, as BuildStripRefs leaves it. A
  // source that already held 4 would turn a length of 3 into 7.
  destination->packed = source.packed | length;
  destination->mesh = source.mesh;
}

u32 ZStripColiTreeCompiled::GetStripRefFlags(const ZStripRef& ref) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  return prims ? prims->GetMeshFlags(ref.mesh) : 0;
}

// Makes one set per mesh of the chain and returns the last one made; previous leads back to the
// first. The caller owns the list.
ZStripRefSet* ZStripColiTreeCompiled::BuildStripRefs(u32 chain) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !chain || prims->GetPrimType(chain) != PRIMTYPE_MESH) return nullptr;
  ZStripRefSet* last = nullptr;
  prims->ForEachChainRecord(chain, [&](u32 offset, u8*) {
    MeshView mesh;
    if (!mesh.Load(offset)) return true;
    // A first pass counts indices and strips so that the arrays can be allocated at their exact
    // size before the second pass fills them.
    u32 total = 0, strips = 0;
    ForEachStrip(mesh, [&](const u8*, u32 length, u32) {
      total += length;
      ++strips;
    });
    // The arrays below get room for at least one element, so a mesh without indices still has
    // blocks that FreeStripRefSets can release in the usual way.
    auto* set = static_cast<ZStripRefSet*>(EngineAlloc(sizeof(ZStripRefSet)));
    *set = {last,
            total,
            strips,
            static_cast<ZVec3*>(EngineAlloc(sizeof(ZVec3) * (total ? total : 1))),
            static_cast<u32*>(EngineAlloc(sizeof(u32) * (strips ? strips : 1))),
            static_cast<ZStripRef*>(EngineAlloc(sizeof(ZStripRef) * (total ? total : 1))),
            mesh.flags};
    u32 at = 0, strip = 0;
    ForEachStrip(mesh, [&](const u8* indices, u32 length, u32 firstWord) {
      set->lengths[strip++] = length;
      for (u32 k = 0; k < length && at < total; ++k, ++at) {
        // An unreadable vertex gets a zero position instead of being skipped, so positions and
        // refs stay parallel.
        if (!mesh.Vertex(ZPrimStrips::Index(indices, k), &set->positions[at])) set->positions[at] = {};
        // The position counts from the start of the index block but the parity from the start of
        // the strip: in a strip starting at word 13, k = 2 gives position 15 with even parity.
        set->refs[at] = {((firstWord + k) & ZStripRef::PositionMask) << ZStripRef::PositionShift |
                             ((k & 1) ? ZStripRef::OddParity : 0),
                         offset};
      }
    });
    last = set;
    return true;
  });
  return last;
}

void ZStripColiTreeCompiled::FreeStripRefSets(ZStripRefSet* sets) {
  while (sets) {
    // The link must be read before the set that holds it is freed.
    ZStripRefSet* previous = sets->previous;
    EngineFree(sets->positions);
    EngineFree(sets->lengths);
    EngineFree(sets->refs);
    EngineFree(sets);
    sets = previous;
  }
}

bool ZStripColiTreeCompiled::StripRefFits(ZStripRef ref) const {
  MeshView mesh;
  if (!mesh.Load(ref.mesh) || !mesh.indices || !mesh.vertices) return false;
  u32 first = 0, count = 0;
  PieceIndices(ref, &first, &count);
  // Testing first against words before subtracting keeps the unsigned difference from wrapping.
  // With 100 words, first 98 and count 4, only 2 words remain and the piece is refused.
  if (count > MaxPieceIndices || first > mesh.words || mesh.words - first < count) return false;
  for (u32 word = first; word < first + count; ++word)
    if (LoadLE16(mesh.indices + 2 * word) >= mesh.vertexCount) return false;
  return true;
}

// Writes a header and packed box-space positions at out and returns the place for the next record.
// Returning out itself means no vertices were kept, so the next piece reuses the space. The caller
// must provide room for the header and up to MaxPieceIndices positions.
u8* ZStripColiTreeCompiled::ClipStripToBox(u8* out, ZStripRef ref, u32 mask, const ZMat3& orientation,
                                           const ZVec3& centre, const ZVec3& halfSizes) {
  MeshView mesh;
  if (!mesh.Load(ref.mesh) || !(mesh.flags & mask)) return out;
  u32 first = 0, count = 0;
  PieceIndices(ref, &first, &count);
  bool pieceFits = count <= MaxPieceIndices;
  if (!Z_CHECK(pieceFits)) return out;
  ZVec3 positions[MaxPieceIndices];
  u8 codes[MaxPieceIndices];
  for (u32 i = 0; i < count; ++i) {
    ZVec3 v;
    if (!mesh.VertexAt(first + i, &v)) return out;
    // Moves the vertex into the box's own frame, where the box is centred on the origin and
    // Outcode can compare it with the half sizes directly.
    positions[i] = orientation.ParentToLocal(v - centre);
    codes[i] = Outcode(positions[i], halfSizes);
  }
  // Names a triangle by its last vertex. The test drops only triangles wholly beyond one face, so
  // some that pass a corner without touching the box are kept.
  auto culled = [&](u32 last) { return (codes[last - 2] & codes[last - 1] & codes[last]) != 0; };
  ZGatheredStrip head;
  // The header is read first so that any field not set below keeps what the buffer held.
  memcpy(&head, out, sizeof head);
  u32 keptEnd = 2;
  while (keptEnd < count && culled(keptEnd)) ++keptEnd;
  // Reached when all triangles are culled and also for a piece of fewer than three indices; the
  // header then records zero vertices.
  if (keptEnd >= count) {
    head.vertexCount = 0;
    head.firstPosition = 0;
    memcpy(out, &head, sizeof head);
    return out;
  }
  // Leading culled triangles go; a first kept triangle at an odd position gets its first vertex
  // twice, so that record vertex j still stands at piece vertex j + dropped.
  u32 from = keptEnd <= 3 ? 0 : keptEnd - 2;
  // With keptEnd 5 the first kept triangle is (3, 4, 5): the output starts 3, 3, 4, 5 and
  // firstPosition is 2. The empty triangle (3, 3, 4) keeps the next one at an odd place. With
  // keptEnd 4 it starts at 2 and needs no repeat.
  bool repeat = keptEnd > 3 && (keptEnd & 1);
  u32 trailing = 0;
  // A kept triangle resets the count, so only the culled run at the end is cut off; culled
  // triangles between kept ones stay, since removing them would break the strip.
  for (u32 j = keptEnd + 1; j < count; ++j) trailing = culled(j) ? trailing + 1 : 0;
  u8* vertices = out + sizeof head;
  u32 written = 0;
  auto put = [&](const ZVec3& p) { memcpy(vertices + 12 * written++, &p, sizeof p); };
  if (repeat) put(positions[from]);
  for (u32 k = from; k < count - trailing; ++k) put(positions[k]);
  head.vertexCount = written;
  // Counts from the piece's first index as PieceIndices gives it, not from the start of the index
  // block.
  head.firstPosition = s32(repeat ? from - 1 : from);
  head.id0 = ref.packed;
  head.id1 = ref.mesh;
  memcpy(out, &head, sizeof head);
  return vertices + 12 * written;
}
