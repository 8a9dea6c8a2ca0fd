// The options file preprocessor: "//" comments, #define, #undef, #ifdef, #ifndef, #else, #endif and
// "$name" expansion. The text is cut into tokens (words, one " " per run of blanks, one "\n" per run
// of line ends, "$" and the identifier after it), which are then walked with a stack of conditions.
#include <cctype>
#include <cstring>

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

void ZSysInterface::DirectiveDefine() {
  SkipBlankTokens();
  if (m_tokenPos >= m_tokens.size() || AtToken("\n")) return;
  std::string name = m_tokens[m_tokenPos++];
  SkipBlankTokens();
  std::string value;
  while (m_tokenPos < m_tokens.size() && !AtToken("\n") && !AtToken(" ")) {
    if (AtToken("$")) {
      ++m_tokenPos;
      value += MacroValue(m_tokenPos < m_tokens.size() ? m_tokens[m_tokenPos] : std::string());
    } else {
      value += m_tokens[m_tokenPos];
    }
    ++m_tokenPos;
  }
  while (m_tokenPos < m_tokens.size() && !AtToken("\n")) ++m_tokenPos;
  while (AtToken("\n")) ++m_tokenPos;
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

void ZSysInterface::PreprocessOptions(std::string* text) {
  for (const std::string& line : m_optionLines) {
    if (text->size() + line.size() + 1 >= OptionTextSize) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Option line '%s' does not fit the options text", line.c_str());
      continue;
    }
    *text += line;
    *text += '\n';
  }

  m_tokens.clear();
  for (size_t pos = 0; pos < text->size() && (*text)[pos];) pos = ReadToken(text->c_str(), pos);

  m_conditions.assign(1, 1);
  m_preprocessed.clear();
  m_outputFull = false;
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

  for (size_t pair = m_preprocessed.find("\n\n"); pair != std::string::npos;
       pair = m_preprocessed.find("\n\n", pair)) {
    m_preprocessed.erase(pair, 1);
  }
  *text = m_preprocessed;
}
