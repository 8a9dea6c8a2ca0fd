// The quick-save slot's bytes, read back from a run, and the comparison of a save taken on the frame
// after a quick load (the first frame a save can follow a load) with the save that was loaded. The
// second save holds the first one's bytes but for what moves on with that frame and what the load
// leaves for the frame to settle:
// - the system interface's timing record: the host's clock and counter, which the load reads anew
//   (the frame after the load is the saved frame again, with its game time and steps), and the time
//   the key edges were last cleared, which the end of the load's own frame sets;
// - the sound module's time stamps;
// - the scene values that hold memory handles of what the load makes anew, which the memory system
//   numbers by the run's history (a stale handle must not name the new block): "rActionController"
//   (the action controller), "ParticleTemplates" (the list the loaded particle templates make),
//   "FormationControlRout" (the squads' formation control), "16_9_Queue" (the cut sequences'
//   shared queue) and "GameController_Rout" (the arena's match controller), where the scene has them;
// - the objects' records: the nodes the load enters into the moved-node list carry its flags until the
//   frame's pass, and the HUD's widgets hold the sprite handles this run gave the HUD's textures;
// - the routines' records: a menu's window status, where the load's activation of the menu lays it
//   out closed again (the hub's camp menu, saved open).
// Everything else, the objects' order and the group table included, must be the same to the byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "tests/common/programrun.h"
#include "tests/common/savedrecord.h"
#include "tests/common/savepartfile.h"

namespace QuickSaveBytes {

using Bytes = std::vector<u8>;
// Every buffer of the quick-save slot's three part files, by type.
using Buffers = std::map<int, Bytes>;

// The buffers held anew, compared only by their sizes (the file's head says why).
inline const std::set<int> HeldAnew = {SAVEBUFFER_GEOMSDATA, SAVEBUFFER_SOUNDDLL};
// The buffer in which one 32-bit value is held anew.
constexpr int OneValueAnew = SAVEBUFFER_EVENTSDATA;
// The scene values that hold memory handles the load makes anew.
constexpr const char* HandleValues[] = {"rActionController", "ParticleTemplates", "FormationControlRout",
                                        "16_9_Queue", "GameController_Rout"};
// The fields of the system interface's timing record held anew (the file's head says why): offsets
// and sizes.
struct TimingField {
  size_t at, size;
};
constexpr TimingField TimingAnew[] = {
    {4, 8} /* host clock */, {40, 4} /* edges cleared */, {82, 8} /* counter */};

inline Buffers QuickSave(const ProgramRun& run) {
  Buffers out;
  for (int part = 1; part <= 3; part++) {
    SavePartFile file;
    EXPECT_TRUE(file.Read(run.File("sample/Save/1." + std::to_string(part)))) << part;
    for (int type = 0; type < SAVEBUFFER_COUNT; type++) {
      u32 size = 0;
      if (const u8* bytes = file.Buffer(type, &size)) out[type] = Bytes(bytes, bytes + size);
    }
  }
  return out;
}

// The bytes from the first to the last that differ (0 when none do); the strings are the same size.
inline size_t DifferingSpan(const Bytes& a, const Bytes& b) {
  size_t first = a.size(), last = 0;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == b[i]) continue;
    first = std::min(first, i);
    last = i;
  }
  return first > last ? 0 : last - first + 1;
}

// The named values with the 32-bit value of the name zeroed (a value's data follows its name), where
// they hold the name.
inline Bytes WithoutValue(Bytes values, const std::string& name) {
  const std::string key = name + '\0';
  auto at = std::search(values.begin(), values.end(), key.begin(), key.end());
  if (at != values.end() && values.end() - at >= long(key.size() + 4))
    std::fill_n(at + long(key.size()), 4, 0);
  return values;
}

inline Bytes WithoutHandles(Bytes values) {
  for (const char* name : HandleValues) values = WithoutValue(std::move(values), name);
  return values;
}

inline Bytes WithoutTimingAnew(Bytes timing) {
  for (const TimingField& field : TimingAnew)
    if (timing.size() >= field.at + field.size) std::fill_n(timing.begin() + long(field.at), field.size, 0);
  return timing;
}

// The save taken on the frame after loading the first holds its bytes, but for the file head's
// exceptions.
inline void ExpectSavedAgain(const Buffers& first, const Buffers& again) {
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(again.size(), first.size());
  for (const auto& [type, bytes] : first) {
    SCOPED_TRACE(ZSaveGame::BufferName(u32(type) + 1));
    ASSERT_TRUE(again.count(type));
    const Bytes& other = again.at(type);
    if (type == SAVEBUFFER_SYSIF) {
      const Bytes a = WithoutTimingAnew(bytes), b = WithoutTimingAnew(other);
      EXPECT_TRUE(a == b) << ByteDifferences(a, b);
    } else if (type == SAVEBUFFER_COMVALS) {
      const Bytes a = WithoutHandles(bytes), b = WithoutHandles(other);
      EXPECT_TRUE(a == b) << ByteDifferences(a, b);
    } else if (HeldAnew.count(type) || type == OneValueAnew) {
      ASSERT_EQ(other.size(), bytes.size());
      if (type == OneValueAnew) {
        EXPECT_LE(DifferingSpan(bytes, other), 4u) << ByteDifferences(bytes, other);
      }
    } else {
      EXPECT_TRUE(other == bytes) << ByteDifferences(bytes, other);
    }
  }
}

}  // namespace QuickSaveBytes
