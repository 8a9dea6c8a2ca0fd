// Records carried through a saved game's buffer as the save and the load of a whole game carry
// them, without the rest of the game: the bytes a Save (a routine's SaveState) writes, and a reader
// standing at their start for the Load (LoadState). A geom's record goes into the buffer the geoms
// keep theirs in, a routine's into the routines' one, unless a call names another buffer type
// (SAVEBUFFER_*).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

// The bytes the function (called with the writer) puts into the buffer.
template <class Write>
std::vector<u8> SavedBytes(Write&& write, int buffer = SAVEBUFFER_GEOMSDATA) {
  ZSaveGame writer;
  writer.SelectBuffer(buffer);
  std::forward<Write>(write)(&writer);
  return writer.GetBuffer(buffer);
}

// Calls the function with a reader whose buffer holds the bytes, selected and at its start; answers
// what the function answers.
template <class Read>
auto ReadBack(const std::vector<u8>& bytes, Read&& read, int buffer = SAVEBUFFER_GEOMSDATA) {
  ZLoadGame reader;
  reader.SetBuffer(buffer, bytes);
  reader.SelectBuffer(buffer);
  return std::forward<Read>(read)(&reader);
}

// The bytes the object's Save writes; a Save that answers false fails the test.
template <class T>
std::vector<u8> SavedRecord(T& object, int buffer = SAVEBUFFER_GEOMSDATA) {
  return SavedBytes(
      [&](ZSaveGame* writer) {
        if constexpr (std::is_same_v<decltype(object.Save(writer)), bool>)
          EXPECT_TRUE(object.Save(writer)) << "the Save failed";
        else
          object.Save(writer);
      },
      buffer);
}
template <class T>
std::vector<u8> SavedRecord(T* object, int buffer = SAVEBUFFER_GEOMSDATA) {
  return SavedRecord(*object, buffer);
}

// Loads the record into the object: what its Load answered, or, for a Load that answers nothing,
// whether the reader read on without failing.
template <class T>
bool LoadRecord(T& object, const std::vector<u8>& record, int buffer = SAVEBUFFER_GEOMSDATA) {
  return ReadBack(
      record,
      [&](ZLoadGame* reader) {
        if constexpr (std::is_same_v<decltype(object.Load(reader)), bool>) {
          return object.Load(reader);
        } else {
          object.Load(reader);
          return !reader->HasFailed();
        }
      },
      buffer);
}
template <class T>
bool LoadRecord(T* object, const std::vector<u8>& record, int buffer = SAVEBUFFER_GEOMSDATA) {
  return LoadRecord(*object, record, buffer);
}

// The same for a routine's state (SaveState and LoadState), kept where routines keep it unless the
// call names another buffer.
template <class T>
std::vector<u8> SavedStateRecord(T& routine, int buffer = SAVEBUFFER_EVENTSDATA) {
  return SavedBytes(
      [&](ZSaveGame* writer) { EXPECT_TRUE(routine.SaveState(writer)) << "the SaveState failed"; }, buffer);
}
template <class T>
std::vector<u8> SavedStateRecord(T* routine, int buffer = SAVEBUFFER_EVENTSDATA) {
  return SavedStateRecord(*routine, buffer);
}
template <class T>
bool LoadStateRecord(T& routine, const std::vector<u8>& record, int buffer = SAVEBUFFER_EVENTSDATA) {
  return ReadBack(
      record, [&](ZLoadGame* reader) { return routine.LoadState(reader); }, buffer);
}
template <class T>
bool LoadStateRecord(T* routine, const std::vector<u8>& record, int buffer = SAVEBUFFER_EVENTSDATA) {
  return LoadStateRecord(*routine, record, buffer);
}

// Where two byte strings differ, for a failure's message: their sizes and the first few differing
// offsets with both bytes.
inline std::string ByteDifferences(const std::vector<u8>& a, const std::vector<u8>& b) {
  std::string out = std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes;";
  int shown = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 12; i++) {
    if (a[i] == b[i]) continue;
    char text[40];
    snprintf(text, sizeof text, " %zu: %02x/%02x", i, a[i], b[i]);
    out += text;
    shown++;
  }
  return out;
}
