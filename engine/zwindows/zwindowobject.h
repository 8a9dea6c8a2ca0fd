// The window objects that draw into the main window (render windows and menu windows). They form
// a singly linked list whose head the system interface keeps; the first object receives the
// window messages the system interface does not keep for itself.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/win/pwinwindow.h"

// What a window object reports to when the system interface notifies all window objects.
class ZWindowEventSink {
 public:
  virtual ~ZWindowEventSink() = default;
  virtual void NotifyA(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
  virtual void NotifyB(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
};

class ZWindowObject {
 public:
  // Links the object at the head of the system interface's list.
  ZWindowObject();
  ZWindowObject(const ZWindowObject&) = delete;
  ZWindowObject& operator=(const ZWindowObject&) = delete;
  // Unlinks the object.
  virtual ~ZWindowObject();

  // A message of the main window; what is not handled goes to the default handling.
  virtual PLResult WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
  virtual void OnEngineShutdown() {}
  virtual void OnEngineStart() {}
  // Takes the object's window off the screen for good: the program is ending on a fatal error,
  // whose message box must not stay hidden behind a full-screen picture. Only render windows have
  // a window of their own to close.
  virtual void CloseWindow() {}
  virtual void OnMouseMove(int keys, int x, int y) { (void)keys, (void)x, (void)y; }
  virtual void Screenshot(const char* fileName) { (void)fileName; }
  // Draws the frame; only render windows draw.
  virtual void RenderFrame() {}
  virtual void PrintAt(int x, int y, const char* text) { (void)x, (void)y, (void)text; }
  virtual void PrintLine(const char* text) { (void)text; }
  // The drawing area in pixels; false for a window object that has none.
  virtual bool GetClientSize(int* width, int* height) {
    (void)width, (void)height;
    return false;
  }
  // Rows of debug text the window shows (PrintAt's y runs from 0 below this); 0 when it shows none.
  virtual int GetTextRows() { return 0; }
  virtual ZWindowEventSink* GetEventSink() { return nullptr; }

  ZWindowObject* GetNext() const { return m_next; }
  void SetNext(ZWindowObject* next) { m_next = next; }

 private:
  ZWindowObject* m_next = nullptr;
};
