// The table behind the message-name registry: texts (kept alive by the registry) to numbers.
#pragma once

#include "engine/zstdlib/zhashtable.h"

class ZNameHashTable : public ZStringHashTable {
 public:
  explicit ZNameHashTable(u32 requestedCount) : ZStringHashTable(requestedCount) {}

  // The value stored under the text. A walk gives up once it is longer than any insertion ever
  // needed, so a miss costs no more than the worst hit.
  bool Lookup(const char* key, uword* value);
};
