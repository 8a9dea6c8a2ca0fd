/*
 * Gives the profile code typed access to GlobalCom, which holds the values; the class keeps no
 * state of its own. Byte blocks are addressed through a Key, so a block written under a shortened
 * name must be looked up with a length that yields the same key. Numbers and flags use the whole
 * name, and a number that arrives as option text is written back as a long when TakeGivenLong
 * reads it.
 */
#include "LWBackground/cprofilestore.h"

#include <cstring>

#include "engine/system/zoptionnumber.h"
#include "engine/zstdlib/ccom.h"

namespace {

const ZOptionNumber AutoSaveDisabledOption("AutoSaveDisabled", SwitchRange);

}  // namespace

CProfileStore::Key::Key(const char* name, u32 keyLength) {
  // A 10-character name with length 4 gives 4 characters and size 5; with 0 or 20 it gives all 10
  // and size 11. The cap of 63 leaves room for the terminator.
  u32 length = u32(strnlen(name, MaxKeyLength));
  if (keyLength && keyLength < length) length = keyLength;
  memcpy(text, name, length);
  text[length] = 0;
  size = length + 1;
}

void CProfileStore::PutBytes(const char* name, u32 keyLength, const void* data, u32 size) {
  Key key(name, keyLength);
  GlobalCom.SetBlock(key.text, key.size, data, size);
}

u32 CProfileStore::GetBytes(const char* name, u32 keyLength, void* dest, u32 capacity) {
  Key key(name, keyLength);
  return GlobalCom.GetRaw(dest, capacity, key.text, key.size);
}

bool CProfileStore::Exists(const char* name, u32 keyLength) {
  Key key(name, keyLength);
  return GlobalCom.Exists(key.text, key.size);
}

void CProfileStore::PutLong(const char* name, s32 value) {
  GlobalCom.SetLongTyped(name, value, COMTYPE_LONG);
}

// Integers and flags are read as numbers whatever type wrote them: a flag the menus stored as an
// integer, or a number given as an option's text, is no type mismatch.
s32 CProfileStore::GetLong(const char* name, s32 fallback) {
  s32 value = fallback;
  GlobalCom.GetInteger(name, &value);
  return value;
}

s32 CProfileStore::TakeGivenLong(const ZOptionNumber& option, s32 fallback) {
  CComRecord* record = GlobalCom.Find(option.Name(), 0);
  if (!record || record->Type()->id != COMTYPE_STRING) return GetLong(option.Name(), fallback);
  s32 value = fallback;
  // Data can be read as text here because the test above let only string records through.
  option.Take(reinterpret_cast<const char*>(record->Data()), &value);
  PutLong(option.Name(), value);
  return value;
}

bool CProfileStore::IsAutoSaveDisabled() { return TakeGivenLong(AutoSaveDisabledOption, 0) != 0; }

void CProfileStore::PutFlag(const char* name, bool value) {
  GlobalCom.SetBoolTyped(name, value ? 1 : 0, COMTYPE_BOOL);
}

bool CProfileStore::GetFlag(const char* name) { return GetLong(name, 0) != 0; }
