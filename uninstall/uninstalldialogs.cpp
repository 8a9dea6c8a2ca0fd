/*
 * Puts questions and messages to the user in SDL message boxes, and on the streams when ShowBox
 * answers -1. The constructor settles once whether boxes are possible, and the later calls rely on
 * that. Both question methods try ShowBox first and fall back to Prompt, which reads with
 * ReadLine, tidies the line with Normalised and looks it up in the table it was given. Button ids
 * are DialogAnswer values, so a pressed button casts straight back to an answer.
 */
#include "uninstall/uninstalldialogs.h"

#include <SDL.h>

#include <cctype>

#include "platform/win/pwin.h"

namespace {

// The empty entry makes a blank line a No, since Normalised turns a line of spaces into "".
const UninstallDialogs::Choice kYesNoChoices[] = {
    {"y", DialogAnswer::Yes}, {"yes", DialogAnswer::Yes}, {"n", DialogAnswer::No},
    {"no", DialogAnswer::No}, {"", DialogAnswer::No},
};

const UninstallDialogs::Choice kYesNoCancelChoices[] = {
    {"y", DialogAnswer::Yes}, {"yes", DialogAnswer::Yes},  {"n", DialogAnswer::No},
    {"no", DialogAnswer::No}, {"c", DialogAnswer::Cancel}, {"cancel", DialogAnswer::Cancel},
};

// The buttons of each box, with the Return and Escape keys where the Windows boxes have them.
constexpr Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

// Return and Escape both mean No, so dismissing the box from the keyboard does not start an
// uninstall.
const SDL_MessageBoxButtonData kYesNoButtons[] = {
    {0, int(DialogAnswer::Yes), "Yes"},
    {kReturn | kEscape, int(DialogAnswer::No), "No"},
};

const SDL_MessageBoxButtonData kYesNoCancelButtons[] = {
    {kReturn, int(DialogAnswer::Yes), "Yes"},
    {0, int(DialogAnswer::No), "No"},
    {kEscape, int(DialogAnswer::Cancel), "Cancel"},
};

const SDL_MessageBoxButtonData kOkButton[] = {{kReturn | kEscape, int(DialogAnswer::Yes), "OK"}};

// The typed line without surrounding blanks, in lower case.
std::string Normalised(const std::string& line) {
  // For "  Yes \r", first is 2 and last is 4, so substr(2, 3) gives "Yes" and the result is "yes".
  size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = line.find_last_not_of(" \t\r\n");
  std::string word = line.substr(first, last - first + 1);
  // The cast is needed because tolower is undefined for negative values other than EOF, and bytes
  // above 127 may be negative as plain char.
  for (char& c : word) c = char(tolower(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

UninstallDialogs::UninstallDialogs(FILE* input, FILE* output, FILE* errors)
    : m_input(input), m_output(output), m_errors(errors) {
  m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  m_boxes = m_videoStarted && PlatformHasDisplay();
}

UninstallDialogs::~UninstallDialogs() {
  // SDL counts the starts of a subsystem, so this undoes just the constructor's own start.
  if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

DialogAnswer UninstallDialogs::AskYesNo(const char* caption, const char* question) {
  int button = ShowBox(SDL_MESSAGEBOX_INFORMATION, caption, question, kYesNoButtons, DialogAnswer::No);
  if (button >= 0) return DialogAnswer(button);
  return Prompt(caption, question, "[y/N]", kYesNoChoices, DialogAnswer::No);
}

DialogAnswer UninstallDialogs::AskYesNoCancel(const char* caption, const char* question) {
  int button =
      ShowBox(SDL_MESSAGEBOX_INFORMATION, caption, question, kYesNoCancelButtons, DialogAnswer::Cancel);
  if (button >= 0) return DialogAnswer(button);
  return Prompt(caption, question, "[y/n/c]", kYesNoCancelChoices, DialogAnswer::Cancel);
}

void UninstallDialogs::ShowError(const char* caption, const char* text) {
  // Written before the box opens, because the box blocks until it is dismissed and the text would
  // reach the stream late.
  fprintf(m_errors, "%s: %s\n", caption, text);
  fflush(m_errors);
  ShowBox(SDL_MESSAGEBOX_ERROR, caption, text, kOkButton, DialogAnswer::Yes);
}

void UninstallDialogs::ShowNotice(const char* caption, const char* text) {
  if (ShowBox(SDL_MESSAGEBOX_WARNING, caption, text, kOkButton, DialogAnswer::Yes) >= 0) return;
  fprintf(m_output, "%s: %s\n", caption, text);
  fflush(m_output);
}

// The pressed button's answer; `onClose` when the box's window is closed, -1 without a display or
// when the box cannot be shown.
int UninstallDialogs::ShowBox(Uint32 flags, const char* caption, const char* text,
                              std::span<const SDL_MessageBoxButtonData> buttons, DialogAnswer onClose) {
  if (!m_boxes) return -1;
  const SDL_MessageBoxData box = {flags,          nullptr, caption, text, int(buttons.size()),
                                  buttons.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
  // SDL sets -1 when no button was pressed. Turning that into onClose keeps -1 free to mean that
  // no box was shown.
  return pressed < 0 ? int(onClose) : pressed;
}

DialogAnswer UninstallDialogs::Prompt(const char* caption, const char* question, const char* hint,
                                      std::span<const Choice> choices, DialogAnswer atEnd) {
  for (;;) {
    fprintf(m_output, "%s\n%s %s ", caption, question, hint);
    fflush(m_output);
    std::string line;
    if (!ReadLine(&line)) {
      fputc('\n', m_output);
      return atEnd;
    }
    std::string typed = Normalised(line);
    for (const Choice& choice : choices) {
      if (typed == choice.typed) return choice.answer;
    }
  }
}

// One line of input without its line feed; false at the end of input with nothing read.
bool UninstallDialogs::ReadLine(std::string* line) {
  line->clear();
  for (int c = fgetc(m_input); c != EOF; c = fgetc(m_input)) {
    if (c == '\n') return true;
    line->push_back(char(c));
  }
  // A last line without a line feed still counts: "y" followed by end of input answers true, and
  // the next call answers false.
  return !line->empty();
}
