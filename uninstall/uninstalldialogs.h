// How the launcher talks to the user. On a display the questions are SDL message boxes; without one
// (SDL's video does not start, or starts offscreen), or when a box cannot be shown, they are prompts
// on the terminal, read a line at a time from the input stream. End of input is the safe answer: No
// to the confirmation, Cancel to the save-game question. Errors always go to the error stream too.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <span>
#include <string>

enum class DialogAnswer { Yes, No, Cancel };

class UninstallDialogs {
 public:
  // Starts SDL's video to learn whether there is a display; the streams are the terminal's.
  UninstallDialogs(FILE* input, FILE* output, FILE* errors);
  ~UninstallDialogs();
  UninstallDialogs(const UninstallDialogs&) = delete;
  UninstallDialogs& operator=(const UninstallDialogs&) = delete;

  // Yes or No, No being the default (Return on the box, an empty line on the terminal).
  DialogAnswer AskYesNo(const char* caption, const char* question);
  // Yes, No or Cancel; closing the box is Cancel, the terminal asks again on an empty line.
  DialogAnswer AskYesNoCancel(const char* caption, const char* question);
  // An error with an OK button: written to the error stream, and shown in a box on a display.
  void ShowError(const char* caption, const char* text);
  // Information with an OK button: a box on a display, else a line on the output stream.
  void ShowNotice(const char* caption, const char* text);

  // One answer the terminal accepts ("y", "yes", ...; "" for an empty line).
  struct Choice {
    const char* typed;
    DialogAnswer answer;
  };

 private:
  int ShowBox(Uint32 flags, const char* caption, const char* text,
              std::span<const SDL_MessageBoxButtonData> buttons, DialogAnswer onClose);
  DialogAnswer Prompt(const char* caption, const char* question, const char* hint,
                      std::span<const Choice> choices, DialogAnswer atEnd);
  bool ReadLine(std::string* line);

  FILE* m_input;
  FILE* m_output;
  FILE* m_errors;
  bool m_videoStarted = false;
  bool m_boxes = false;
};
