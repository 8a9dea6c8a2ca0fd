// The options file preprocessor: "//" comments, #define, #undef, #ifdef, #ifndef, #else, #endif and
// "$name" expansion. The text is cut into tokens (words, one " " per run of blanks, one "\n" per run
// of line ends, "$" and the identifier after it), which are then walked with a stack of conditions.
#include <cctype>
#include <cstring>

#include "engine/system/zoptionsfilewriter.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

size_t ZSysInterface::ReadIdentifierToken(const char* text, size_t pos, std::string* token) {
  size_t start = pos;
  while (isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_') ++pos;
  token->assign(text + start, pos - start);
  return pos;
}

size_t ZSysInterface::ReadWordToken(const char* text, size_t pos, std::string* token) {
  size_t length = strcspn(text + pos, " \t\r\n$");
  token->assign(text + pos, length);
  return pos + length;
}

size_t ZSysInterface::ReadToken(const char* text, size_t pos) {
  char c = text[pos];
  if (c == '/' && text[pos + 1] == '/') return pos + strcspn(text + pos, "\r\n");
  if (c == ' ' || c == '\t') {
    m_tokens.push_back(" ");
    return pos + strspn(text + pos, " \t");
  }
  if (c == '\r' || c == '\n') {
    if (m_tokens.empty() || m_tokens.back() != "\n") m_tokens.push_back("\n");
    return pos + strspn(text + pos, "\r\n");
  }
  std::string token;
  if (c == '$') {
    m_tokens.push_back("$");
    pos = ReadIdentifierToken(text, pos + 1, &token);
  } else {
    pos = ReadWordToken(text, pos, &token);
  }
  m_tokens.push_back(token);
  return pos;
}

void ZSysInterface::SkipBlankTokens() {
  while (AtToken(" ")) ++m_tokenPos;
}

std::string ZSysInterface::MacroValue(const std::string& name) {
  auto found = m_defines.find(name);
  if (found != m_defines.end()) return found->second;
  if (!name.empty()) m_defines[name] = "";
  return std::string();
}

bool ZSysInterface::IsNextNameDefined() {
  SkipBlankTokens();
  if (m_tokenPos >= m_tokens.size()) return false;
  return m_defines.count(m_tokens[m_tokenPos++]) != 0;
}

void ZSysInterface::DirectiveIfdef() {
  bool defined = IsNextNameDefined();
  m_conditions.push_back(m_conditions.back() && defined);
}

void ZSysInterface::DirectiveIfndef() {
  bool defined = IsNextNameDefined();
  m_conditions.push_back(m_conditions.back() && !defined);
}

// Inside a false region the #else stays false.
void ZSysInterface::DirectiveElse() {
  size_t n = m_conditions.size();
  if (n >= 2 && m_conditions[n - 2]) m_conditions.back() = !m_conditions.back();
}

// An #endif without its #ifdef leaves the first entry in place.
void ZSysInterface::DirectiveEndif() {
  if (m_conditions.size() > 1) m_conditions.pop_back();
}

// A value is bounded by the text buffer: chained definitions that double each other would
// otherwise ask for memory beyond any options text. One that grows past it is refused and the
// name keeps what it had.
void ZSysInterface::DirectiveDefine() {
  SkipBlankTokens();
  if (m_tokenPos >= m_tokens.size() || AtToken("\n")) return;
  std::string name = m_tokens[m_tokenPos++];
  SkipBlankTokens();
  std::string value;
  bool fits = true;
  while (m_tokenPos < m_tokens.size() && !AtToken("\n") && !AtToken(" ")) {
    std::string part = m_tokens[m_tokenPos];
    if (AtToken("$"))
      part = MacroValue(++m_tokenPos < m_tokens.size() ? m_tokens[m_tokenPos] : std::string());
    ++m_tokenPos;
    fits = fits && value.size() + part.size() < OptionTextSize;
    if (fits) value += part;
  }
  while (m_tokenPos < m_tokens.size() && !AtToken("\n")) ++m_tokenPos;
  while (AtToken("\n")) ++m_tokenPos;
  if (!fits) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: #define %s is longer than %d bytes; it is left out", name.c_str(),
                                    int(OptionTextSize - 1));
    return;
  }
  m_defines[name] = value;
}

void ZSysInterface::DirectiveUndef() {
  SkipBlankTokens();
  if (m_tokenPos < m_tokens.size() && !AtToken("\n")) m_defines.erase(m_tokens[m_tokenPos++]);
  while (m_tokenPos < m_tokens.size() && !AtToken("\n")) ++m_tokenPos;
}

void ZSysInterface::ExpandMacro() {
  std::string name = m_tokenPos < m_tokens.size() ? m_tokens[m_tokenPos++] : std::string();
  EmitToken(MacroValue(name));
}

// The output shares the text buffer's size. What does not fit is dropped back to the last whole
// line, so no option is stored with a cut value.
void ZSysInterface::EmitToken(const std::string& token) {
  if (m_outputFull) return;
  if (m_preprocessed.size() + token.size() < OptionTextSize) {
    m_preprocessed += token;
    return;
  }
  m_outputFull = true;
  size_t lastLine = m_preprocessed.rfind('\n');
  m_preprocessed.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
  SysCom->SetSource(ZSRC)->Printf("ERROR: The preprocessed options do not fit %d bytes; the rest is dropped",
                                  int(OptionTextSize - 1));
}

// A line holding a NUL byte is reported and left out; the lines after it are read as usual.
std::string ZSysInterface::WithoutNulLines(const std::string& text) {
  std::string kept;
  int number = 1;
  for (size_t pos = 0; pos < text.size(); ++number) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (memchr(text.data() + pos, 0, end - pos)) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Options file line %d holds a NUL byte; the line is left out",
                                      number);
    } else {
      kept.append(text, pos, end - pos);
    }
    pos = end;
  }
  return kept;
}

// The "-o" lines that fit the options text after the file's.
std::string ZSysInterface::CommandLineOptionText(size_t fileSize) {
  std::string lines;
  int refused = 0;
  for (const std::string& line : m_optionLines) {
    if (fileSize + lines.size() + line.size() + 1 >= OptionTextSize) {
      if (refused++ == 0)
        SysCom->SetSource(ZSRC)->Printf("ERROR: Option line '%s' does not fit the options text",
                                        line.c_str());
      continue;
    }
    lines += line;
    lines += '\n';
  }
  if (refused > 1)
    SysCom->SetSource(ZSRC)->Printf("ERROR: %d option lines in all do not fit the options text", refused);
  return lines;
}

void ZSysInterface::PreprocessText(const std::string& text, const char* source) {
  m_tokens.clear();
  for (size_t pos = 0; pos < text.size();) pos = ReadToken(text.c_str(), pos);

  m_conditions.assign(1, 1);
  for (m_tokenPos = 0; m_tokenPos < m_tokens.size();) {
    std::string token = m_tokens[m_tokenPos++];
    if (token == "#ifdef") {
      DirectiveIfdef();
    } else if (token == "#ifndef") {
      DirectiveIfndef();
    } else if (token == "#else") {
      DirectiveElse();
    } else if (token == "#endif") {
      DirectiveEndif();
    } else if (!m_conditions.back()) {
      // Inside a false region.
    } else if (token == "#define") {
      DirectiveDefine();
    } else if (token == "#undef") {
      DirectiveUndef();
    } else if (token == "$") {
      ExpandMacro();
    } else {
      EmitToken(token);
    }
  }
  // A region left open ends with its text: it never hides what comes after.
  if (m_conditions.size() > 1) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %d #ifdef or #ifndef without #endif in %s",
                                    int(m_conditions.size() - 1), source);
  }
  if (!m_preprocessed.empty() && m_preprocessed.back() != '\n') EmitToken("\n");
}

// The file and the "-o" lines are read one after the other, each with conditions of its own, so
// that nothing in the file (an open #ifdef, a last line without its end) changes the "-o" lines.
void ZSysInterface::PreprocessOptions(std::string* text) {
  std::string file = WithoutNulLines(*text);
  std::string lines = CommandLineOptionText(file.size());
  m_preprocessed.clear();
  m_outputFull = false;
  ZOptionsFileWriter::NoteDefinitionsBeforeFile(m_defines);
  PreprocessText(file, "the options file");
  WithoutEmptyLines(&m_preprocessed);
  m_commandLineStart = m_preprocessed.size();
  PreprocessText(lines, "the command line");
  std::string commandLine = m_preprocessed.substr(m_commandLineStart);
  WithoutEmptyLines(&commandLine);
  if (m_commandLineStart && commandLine.starts_with('\n')) commandLine.erase(0, 1);
  m_preprocessed.resize(m_commandLineStart);
  m_preprocessed += commandLine;
  *text = m_preprocessed;
}

void ZSysInterface::WithoutEmptyLines(std::string* text) {
  for (size_t pair = text->find("\n\n"); pair != std::string::npos; pair = text->find("\n\n", pair))
    text->erase(pair, 1);
}
