// The engine database: the running scene, its per-frame update and its scene requests. This is
// the frame and lifecycle surface the system interface drives; the scene itself is not here yet.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class ZCLASSINFO;
class ZGEOM;
class ZGEOMCLASSINFO;

class ZEngineDataBase {
 public:
  explicit ZEngineDataBase(const char* sceneName);
  ZEngineDataBase(const ZEngineDataBase&) = delete;
  ZEngineDataBase& operator=(const ZEngineDataBase&) = delete;
  virtual ~ZEngineDataBase();

  // One frame of the running scene; draw tells whether the render windows draw.
  virtual void Frame(int draw);
  virtual void CloseScene();
  virtual void PlayIntroMovies() {}
  // The database's console handler: kind 2 starts the named scene, kind 0 passes a key and value.
  virtual void ExecuteConsoleCommand(int kind, const char* key, const char* value) {
    (void)kind, (void)key, (void)value;
  }

  bool IsPaused() const { return m_paused; }
  void SetPaused(bool paused) { m_paused = paused; }
  // True while a scene made for debugging runs (no world file): debug keys need no debug options.
  bool DebugKeysEnabled() const { return m_debugKeys; }

  // A text of the locale by section and key; null when the locale has none.
  virtual const char* GetLocaleText(const char* section, const char* key) {
    (void)section, (void)key;
    return nullptr;
  }

  // Scene requests, used to reload the current scene when the engine time wraps around.
  void DropSceneRequest() { m_requestedScene = ""; }
  const char* GetSceneName() const { return m_sceneName.c_str(); }
  void RequestScene(const char* name);
  void LoadScene(int flag);

  // The class registry (engine/geomsbase/zclassinfo.h). Every record's resolution word is cleared
  // and each geom record's parent becomes the first geom record named by its parent name (without
  // regard to case); the database does this when it starts.
  static void ResolveClassInfos();
  // The first record of the kind whose full name (or, for routines, short name) equals the name
  // without regard to case; null, with a warning, when there is none.
  static ZCLASSINFO* FindClassInfo(const char* name, u32 kind);
  // The first geom record with exactly the type identifier; null, with a warning, when there is none.
  static ZGEOMCLASSINFO* FindGeomClassInfoByTypeId(u32 typeId);

  // Message names: the same number for the same name (without regard to case) on every call;
  // requested 0 asks for the next automatic number. The file and line are the caller's.
  virtual u16 RegisterMessageName(const char* name, u16 requested, const char* file, int line);
  // The name registered for a number; null for 0 and for a number without name.
  virtual const char* GetMessageName(u16 number);
  // The geom of a scene reference; null for 0 and for a reference that names no geom. The scene's
  // geom store is not here yet, so no reference names a geom.
  virtual ZGEOM* GeomFromRef(s32 reference);

 protected:
  // Ends the run once the auto-exit time (option "AutoExit", seconds of game time) has passed.
  void CheckAutoExit();

  zstring m_sceneName;
  zstring m_requestedScene;
  bool m_paused = false;
  bool m_debugKeys = false;
  bool m_sceneOpen = true;

 private:
  // Lower-case names by number; entry 0 stands for no message.
  std::vector<std::string> m_messageNames{1};
  u32 m_lastMessageNumber = 0;
};
