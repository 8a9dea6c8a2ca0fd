// The checked formatter over any format text: a number, a float and a text argument in the order
// the input's first byte picks, into a small buffer whose end is watched.
#include <cstring>
#include <string>

#include "engine/zstdlib/zformatfromdata.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  const std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
  char out[40];
  std::memset(out, 0x5A, sizeof out);
  const size_t room = 32;
  switch (pick % 4) {
    case 0:
      ZFormatFromData(out, room, format.c_str(), {});
      break;
    case 1:
      ZFormatFromData(out, room, format.c_str(), {s32(pick)});
      break;
    case 2:
      ZFormatFromData(out, room, format.c_str(), {1.5, "text"});
      break;
    default:
      ZFormatFromData(out, room, format.c_str(), {"text", s32(-7), 3.0});
      break;
  }
  if (std::strlen(out) >= room) __builtin_trap();
  for (size_t i = room; i < sizeof out; ++i)
    if (out[i] != 0x5A) __builtin_trap();
  return 0;
}
