// Writes cloth mesh blocks for tests, benchmarks and fuzz seeds: an n x n grid of vertices spaced
// 10 units apart in the x-y plane (row 0 on top at y = 0, rows going down), constraints between
// horizontal and vertical neighbours with their rest lengths, two triangles per cell and S slots,
// whose position buffers follow the slot records.
#pragma once

#include <cstring>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class ClothBlockWriter {
 public:
  static constexpr float Spacing = 10.0f;

  ClothBlockWriter(u32 n, u32 slots) : m_n(n), m_slots(slots) {}

  std::vector<u8> Write() const {
    const u32 b = m_n * m_n;
    std::vector<u8> out;
    Put32(out, 0);  // prepared flag and padding
    PutF(out, 0.0f);
    const u32 constraints = 2 * m_n * (m_n - 1);
    const u32 triangles = 2 * (m_n - 1) * (m_n - 1);
    for (u32 count : {1u, b, constraints, 0u, triangles}) Put32(out, count);
    Put32(out, 0);  // the one batch: every current position
    Put32(out, b);
    for (u32 v = 0; v < b; ++v) {
      PutF(out, float(v % m_n) * Spacing);
      PutF(out, -float(v / m_n) * Spacing);
      PutF(out, 0.0f);
    }
    for (u32 i = 0; i < 2 * b; ++i) PutF(out, 1.0f);  // masses, inverse masses
    const float l2 = Spacing * Spacing;
    for (u32 r = 0; r < m_n; ++r)
      for (u32 c = 0; c + 1 < m_n; ++c) {
        Constraint(out, r * m_n + c, r * m_n + c + 1, l2);
        Constraint(out, c * m_n + r, (c + 1) * m_n + r, l2);
      }
    for (u32 r = 0; r + 1 < m_n; ++r)
      for (u32 c = 0; c + 1 < m_n; ++c) {
        const u32 v = r * m_n + c;
        for (u32 i : {v, v + m_n, v + 1, v + 1, v + m_n, v + m_n + 1}) Put16(out, u16(i));
      }
    for (u32 s = 0; s < m_slots; ++s) {
      Put32(out, s * 24 * b);
      Put32(out, primitive);
      Put32(out, 0);
      PutF(out, 0.0f);
    }
    out.resize(out.size() + size_t(m_slots) * 24 * b, 0);
    return out;
  }

  u32 primitive = 0;

 private:
  static void Put32(std::vector<u8>& out, u32 v) {
    u8 bytes[4];
    std::memcpy(bytes, &v, 4);
    out.insert(out.end(), bytes, bytes + 4);
  }
  static void Put16(std::vector<u8>& out, u16 v) {
    out.push_back(u8(v & 0xFF));
    out.push_back(u8(v >> 8));
  }
  static void PutF(std::vector<u8>& out, float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
  }
  static void Constraint(std::vector<u8>& out, u32 a, u32 b, float l2) {
    Put16(out, u16(a));
    Put16(out, u16(b));
    PutF(out, 0.5f);
    PutF(out, l2);
    PutF(out, 2.0f * l2);
  }

  u32 m_n;
  u32 m_slots;
};
