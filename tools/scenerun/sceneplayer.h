// The whole engine brought up headless once in this process, loading one scene after another from a
// project folder and running a few frames of each: what the scene fuzz target and the damage sweep
// do with every damaged copy of the sample content, without the cost of starting the engine, its
// window and its sound for each. A scene loads through the program's own path (a scene request
// carried out at the end of a frame: the scenes running go, then the new one loads), and a failed
// check meets the program's fault boundaries unless a hook is installed.
//
// The engine is the program's: its options are the program's (the project, a small window, frames
// one fixed step long), and the folders it writes to (documents, settings, state) are the caller's
// environment's. One player at a time in a process.
#pragma once

#include <string>

class ScenePlayer {
 public:
  // Every line the log channel prints goes to the sink (null: nowhere).
  using Sink = void (*)(const char* line);

  // Brings the engine up on the project folder, which holds the SCENES and SCRIPTS folders and the
  // stream file; nothing is loaded before the first Play.
  ScenePlayer(const std::string& projectFolder, Sink sink);
  // Takes the engine down.
  ~ScenePlayer();
  ScenePlayer(const ScenePlayer&) = delete;
  ScenePlayer& operator=(const ScenePlayer&) = delete;

  // Loads the scene (a name below SCENES, as the program's DefaultScene) in place of every scene
  // running and runs the frames after the one that loads it. False when the engine stopped on its
  // own before (a quit request, as when the last scene goes); the next Play starts it again.
  bool Play(const std::string& scene, int frames);
  // Runs frames of the scenes running; false when the engine stopped.
  bool Run(int frames);

 private:
  std::string m_project;
  bool m_broughtUp = false;
};
