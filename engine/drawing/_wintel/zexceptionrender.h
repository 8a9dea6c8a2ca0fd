// What a render window throws when it cannot be set up at all (a desktop without enough colours, a
// pixel format it cannot draw into): a title and a message, both fixed texts of the renderer. The
// code that made the window reports them and goes on without it.
#pragma once

class ZExceptionRender {
 public:
  // Keeps the two texts, which must outlive the exception (string literals do).
  ZExceptionRender(const char* title, const char* message) : m_title(title), m_message(message) {}
  const char* GetTitle() const { return m_title; }
  const char* GetMessage() const { return m_message; }

 private:
  const char* m_title;
  const char* m_message;
};
