// Routines in a running scene: a scene written with the scene writer and loaded from its files, a
// clock the tests set, and targets that record the messages they receive (the scene fixture's
// recorder objects log "Name:message <name> <data>" into g_sceneCalls).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/enginedata/scenefixture.h"

// A routine of the tests ("MessageLog") that notes every message its geom receives in
// g_sceneCalls, as a recorder object does.
class MessageLog : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
};

// "Name:message <message> <data>", as a recorder notes what it heard.
std::string Heard(const char* name, const char* message, uword data);

// How often the part occurs in the text.
int Occurrences(const std::string& text, const std::string& part);

// A scene whose message table names the messages given: the i-th is written as ZMSG i + 1 (a message
// entry of 0 names no message).
SceneWriter SceneWithMessages(std::initializer_list<const char*> messages);

// Writes a geom reference table entry of scene references (1-based positions in the geom table).
void WriteRefTab(DBLKWriter& w, const std::vector<u32>& refs);

class RoutineSceneTest : public SceneLoadTest {
 protected:
  RoutineSceneTest();

  // Writes the scene as "Level" and loads it; the clock stands at 0 while it loads.
  void Load(const SceneWriter& scene);
  // One frame with the clock at the time.
  void FrameAt(ZTime time);
  // Saves the game into slot 1 and restores it; the clock stands at the time afterwards.
  void SaveAndRestore(ZTime time);
  // The id of a message name.
  u16 Msg(const char* name);
  u32 Ref(ZGEOM* geom);
  // Delivers the message to the geom as the scene does, with no sender.
  void Send(ZGEOM* geom, const char* message, uword data);
  // The first routine of the geom whose short name matches.
  template <class T>
  T* RoutineOf(const char* path, const char* name) {
    ZGEOM* geom = Find(path);
    return geom ? dynamic_cast<T*>(geom->FindEvent(name)) : nullptr;
  }
  // What the recorder objects heard since the last call, and forgets it.
  std::vector<std::string> TakeCalls();
};
