// The profile's values in the engine's global named-value store GlobalCom, where they outlive the
// level that wrote them. The names carry no type prefix, so every access names its type; a key may
// be matched over fewer characters than its name holds (the rest of the name takes no part), as
// the stored records were always looked up that way.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZOptionNumber;

class CProfileStore {
 public:
  // Longest key length a caller may give.
  static constexpr u32 MaxKeyLength = 63;

  // The first keyLength characters of the name (all of it when shorter, or when keyLength is 0)
  // as a terminated key.
  struct Key {
    Key(const char* name, u32 keyLength);
    char text[MaxKeyLength + 1] = {};
    u32 size = 1;  // bytes of the key, terminator included
  };

  // Stores size bytes as a block under the key.
  static void PutBytes(const char* name, u32 keyLength, const void* data, u32 size);
  // Copies at most capacity bytes of the value into dest; 0, dest untouched, when it is absent.
  static u32 GetBytes(const char* name, u32 keyLength, void* dest, u32 capacity);
  static bool Exists(const char* name, u32 keyLength);

  static void PutLong(const char* name, s32 value);
  // The stored integer, flag or option text as a number; the fallback when absent or no number
  // (CSharedCom::GetInteger).
  static s32 GetLong(const char* name, s32 fallback = 0);
  // The stored integer under the option's name. A value given among the options is a text: it is
  // read through the option's range (a refused text is said and reads as the fallback) and stored
  // as that number, so it is said once.
  static s32 TakeGivenLong(const ZOptionNumber& option, s32 fallback);
  // The menus' auto-save switch "AutoSaveDisabled", a flag the menus and the level store. Given as
  // an option it is a text read through 0..1: a refused text is said once and reads as 0.
  static bool IsAutoSaveDisabled();
  static void PutFlag(const char* name, bool value);
  // The stored flag; false when absent.
  static bool GetFlag(const char* name);
};
