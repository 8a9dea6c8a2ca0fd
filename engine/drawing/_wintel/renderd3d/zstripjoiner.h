// Triangle strips joined into one strip, for one draw call: a call costs the device far more than the
// few indices of the joints. Between two strips the last index of the first and the first of the
// next are repeated (once more when the first ends at an odd place, so that the next starts at an
// even one and keeps its winding): every triangle across a joint has two equal corners and draws
// nothing, so the joined strip draws the same triangles as the strips one by one.
//
// The strips come as the primitive's strip block holds them (ZPrimStrips: first index, length);
// strips without a triangle (fewer than three indices) are the caller's to leave out.
#pragma once

#include "engine/drawing/zprimstrips.h"
#include "engine/zstdlib/ztypes.h"

class ZStripJoiner {
 public:
  // Every index written is moved by offset (the place of the primitive's vertices).
  explicit ZStripJoiner(u16 offset = 0) : m_offset(offset) {}

  // The joined strip's length once a strip of length indices follows joined ones (0: it is the first).
  static constexpr u32 JoinedLength(u32 joined, u32 length) {
    return joined ? joined + 2 + joined % 2 + length : length;
  }

  // Writes the joint (after the first strip) and the strip's indices through put(u16).
  template <class Put>
  void Add(const u8* indices, u32 length, Put&& put) {
    const u16 first = IndexAt(indices, 0);
    const u32 joined = JoinedLength(m_joined, length);
    if (m_joined) {
      put(m_last);
      put(first);
      if (m_joined % 2) put(first);
    }
    for (u32 i = 0; i < length; ++i) put(IndexAt(indices, i));
    m_last = IndexAt(indices, length - 1);
    m_joined = joined;
  }

  // Indices written so far.
  u32 Joined() const { return m_joined; }

 private:
  u16 IndexAt(const u8* indices, u32 i) const { return u16(ZPrimStrips::Index(indices, i) + m_offset); }

  u16 m_offset;
  u16 m_last = 0;
  u32 m_joined = 0;
};
