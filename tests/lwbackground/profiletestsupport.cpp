/*
 * Gives profile tests an empty global store and a bare system, and runs a profile part's save and
 * load over plain byte vectors.
 */
#include "tests/lwbackground/profiletestsupport.h"

#include "engine/zstdlib/ccom.h"

ProfileTest::ProfileTest() {
  // The options and the profile's values live in the program-wide store: each test starts afresh.
  GlobalCom.Clear();
  system = new BareSystem();
}

ProfileTest::~ProfileTest() {
  delete system;
  GlobalCom.Clear();
}

std::vector<u8> ProfileTest::Put(CProfileSubClass* part, s32 size, bool* result) {
  std::vector<u8> bytes(size_t(size), 0);
  CProfileBuffer buffer;
  buffer.Attach(bytes.data(), size);
  bool ok = part->PutDataIntoBuffer(&buffer);
  if (result) *result = ok;
  // Cut to the buffer's position: a part that writes 8 bytes into a 64-byte slice returns 8.
  bytes.resize(size_t(buffer.GetPosition()));
  return bytes;
}

bool ProfileTest::Take(CProfileSubClass* part, std::vector<u8> bytes) {
  CProfileBuffer buffer;
  buffer.Attach(bytes.data(), s32(bytes.size()));
  return part->TakeDataOutOfBuffer(&buffer);
}

void AppendLE32(std::vector<u8>* bytes, u32 value) {
  // Lowest byte first: 0x11223344 is appended as 44 33 22 11.
  for (int shift = 0; shift < 32; shift += 8) bytes->push_back(u8(value >> shift));
}
