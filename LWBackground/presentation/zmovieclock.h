// What the film routines (MovieControl, RunCutsequence) share: the plain frame clock their scene
// plays on, the sound-effects volume they settle before the film starts, and the way a film hands
// over to the next scene.
//
// A clock held is given back exactly once: by the end of the film, or by the destructor when the
// routine goes with its scene some other way (a load, a quit), so the next scene never inherits the
// plain clock or a slowed time multiplier. A game saved during the film keeps whether the clock was
// held; the film's routine takes it again once the load has brought it back.
#pragma once

class ZLoadGame;
class ZSaveGame;

class ZMovieClock {
 public:
  // The longest next-scene name a film keeps, and its field with the terminator.
  static constexpr int SceneNameCapacity = 100;

  ZMovieClock() = default;
  ZMovieClock(const ZMovieClock&) = delete;
  ZMovieClock& operator=(const ZMovieClock&) = delete;
  ~ZMovieClock() { Release(); }

  // Switches the frame clock to plain mode (one fixed step a frame).
  void Hold();
  // The normal clock and a time multiplier of 1.0 again; nothing when not held.
  void Release();
  bool IsHeld() const { return m_held; }

  // Writes whether the clock is held (one byte).
  void Save(ZSaveGame* writer) const;
  // Reads what Save wrote; the clock is taken again by ResumeAfterLoad.
  void Load(ZLoadGame* reader);
  // Holds the clock when it was held at the save; at most once a load.
  void ResumeAfterLoad();

  // Ends the film: the clock back, every root geom off the render window, no loading bar for the
  // next load, every pushed scene popped and the named scene requested (none for an empty name).
  void EndFilm(const char* nextScene);

  // The user's sound-effects volume before a film: with "SoundReadFromMem" set, the program-wide
  // "SfxV" when it lies in 0..100, else 100; without it only a stored volume outside 0..100 becomes
  // 100.
  static void ApplyEffectsVolume();

  // Reads the next-scene name into the field: a text of SceneNameCapacity characters or more calls
  // the fatal-error hook and is cut to fit.
  static void ReadSceneName(const char* text, char (&field)[SceneNameCapacity]);

 private:
  bool m_held = false;
  bool m_heldAtSave = false;
};
