/*
 * Checks the digest code against the RFC 1321 test suite and shows that feeding a message in
 * pieces gives the same digest as hashing it at once. Digests are compared as hex text.
 */
#include "engine/Skein_Shared/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const u8* digest) {
  std::string out;
  // Two hex digits and the terminator that snprintf adds.
  char two[3];
  for (size_t i = 0; i < MD5_t::DigestSize; ++i) {
    snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

TEST(MD5Test, MatchesTheReferenceVectors) {
  const struct {
    const char* message;
    const char* digest;
  } vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& v : vectors) {
    u8 digest[MD5_t::DigestSize];
    MD5_t::Compute(v.message, std::string(v.message).size(), digest);
    EXPECT_EQ(Hex(digest), v.digest) << '"' << v.message << '"';
  }
}

TEST(MD5Test, PiecewiseUpdatesGiveTheSameDigest) {
  std::string message(200, 'x');
  for (size_t i = 0; i < message.size(); ++i) message[i] = char('a' + i % 26);
  u8 whole[MD5_t::DigestSize], pieces[MD5_t::DigestSize];
  MD5_t::Compute(message.data(), message.size(), whole);
  MD5_t md5;
  // The steps are 1, 3, 7, 15, 31 and 63, then 127 cut to the 80 bytes left. Pieces therefore
  // start at uneven places within MD5's 64-byte blocks, and the last one spans a whole block.
  for (size_t at = 0, step = 1; at < message.size(); at += step, step = step * 2 + 1) {
    md5.Update(message.data() + at, std::min(step, message.size() - at));
  }
  md5.Final(pieces);
  EXPECT_EQ(Hex(pieces), Hex(whole));
}

}  // namespace
