// Plays one AVI movie, picture and sound, from start to end into the client area of its owner
// window, and only then returns. Nothing else of the engine runs meanwhile: no messages are pumped
// and no input is read, so a movie cannot be skipped.
#pragma once

// The player's data cell: the owner window.
struct MovieOwnerHandle {
  explicit MovieOwnerHandle(void* owner) : m_hOwner(owner) {}
  void* m_hOwner;
};

class ZMoviePlayer {
 public:
  // The owner window is the system interface's main window (null: the pictures go nowhere).
  explicit ZMoviePlayer(void* ownerWindow);
  ZMoviePlayer(const ZMoviePlayer&) = delete;
  ZMoviePlayer& operator=(const ZMoviePlayer&) = delete;
  ~ZMoviePlayer();

  // Plays the file to its end; false when a step failed (the failure is logged).
  bool Play(const char* path);
  // Pictures shown by the last Play.
  int GetFrameCount() const { return m_frameCount; }

 private:
  MovieOwnerHandle* m_pData;
  int m_frameCount = 0;
};
