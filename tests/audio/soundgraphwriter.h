// Writes sound graph blocks for the tests.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/zlittleendian.h"

// Writes a graph block: exits (openness), exit pairs, rooms (route count, first) and route words,
// then the name entries.
struct GraphWriter {
  std::vector<float> exits;
  std::vector<std::pair<s32, s32>> pairs;
  std::vector<std::pair<s32, s32>> rooms;
  std::vector<u32> routes;
  std::vector<std::pair<std::string, s32>> names;
  std::vector<u32> gates;  // GeomRef of each exit's gate (none: 0)

  static u32 Route(u32 kind, u32 destination, u32 index) { return kind << 30 | destination << 16 | index; }

  std::vector<u8> Block() const {
    std::vector<u8> out(16 + 164 * exits.size() + 12 * pairs.size() + 8 * rooms.size() + 4 * routes.size());
    StoreLE32(&out[0], u32(exits.size()));
    StoreLE32(&out[4], u32(pairs.size()));
    StoreLE32(&out[8], u32(rooms.size()));
    StoreLE32(&out[12], u32(routes.size()));
    size_t at = 16;
    for (size_t i = 0; i < exits.size(); ++i, at += 164) {
      if (i < gates.size()) StoreLE32(&out[at], gates[i]);
      memcpy(&out[at + 8], &exits[i], 4);
    }
    for (auto [first, second] : pairs)
      StoreLE32(&out[at], u32(first)), StoreLE32(&out[at + 4], u32(second)), at += 12;
    for (auto [count, first] : rooms)
      StoreLE32(&out[at], u32(count)), StoreLE32(&out[at + 4], u32(first)), at += 8;
    for (u32 route : routes) StoreLE32(&out[at], route), at += 4;
    for (const auto& [name, value] : names) {
      out.insert(out.end(), name.begin(), name.end());
      out.push_back(0);
      u8 word[4];
      StoreLE32(word, u32(value));
      out.insert(out.end(), word, word + 4);
    }
    return out;
  }
};
