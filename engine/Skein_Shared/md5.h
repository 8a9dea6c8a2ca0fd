// MD5 message digest (RFC 1321): the digest that ties compiled scripts to the run-time type
// library they were compiled against.
#pragma once

#include "engine/zstdlib/ztypes.h"

class MD5_t {
 public:
  static constexpr size_t DigestSize = 16;

  MD5_t();
  void Update(const void* data, size_t size);
  // Finishes the digest; the object must be made afresh for another message.
  void Final(u8 digest[DigestSize]);

  static void Compute(const void* data, size_t size, u8 digest[DigestSize]);

 private:
  void Transform(const u8 block[64]);

  u32 m_state[4];
  u64 m_length = 0;
  u8 m_block[64];
  size_t m_used = 0;
};
