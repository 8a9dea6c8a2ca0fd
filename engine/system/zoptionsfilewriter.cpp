#include "engine/system/zoptionsfilewriter.h"

#include <cctype>
#include <cstring>
#include <set>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysreplacefile.h"
#include "engine/system/zusersettings.h"
#include "engine/zstdlib/zstring.h"

namespace {

// The options file belongs to the one system interface of the program: one note serves it.
std::set<std::string>& DefinitionsBeforeFile() {
  static std::set<std::string> names;
  return names;
}

// The end of the line that starts at pos: after its line feed, or after its carriage return when
// no line feed follows it, or the end of the text (the preprocessor ends lines alike).
size_t LineEnd(const std::string& text, size_t pos) {
  size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string::npos) return text.size();
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
  return end + 1;
}

// The conditions of an options file walked line by line from the definitions before it, as the
// preprocessor weighs them: a directive starts its line, a word ends at a blank or "$".
class ConditionWalk {
 public:
  explicit ConditionWalk(const std::set<std::string>& definitions) : m_defined(definitions) {}

  // Whether the line is one of options in force; directives and comments are none.
  bool InForce(const std::string& line) {
    size_t pos = 0;
    const std::string directive = Word(line, &pos);
    if (directive.starts_with("//")) return false;
    const std::string name = Word(line, &pos);
    if (directive == "#ifdef" || directive == "#ifndef") {
      const bool defined = m_defined.count(name) != 0;
      m_conditions.push_back(m_conditions.back() && defined == (directive == "#ifdef"));
    } else if (directive == "#else") {
      const size_t n = m_conditions.size();
      if (n >= 2 && m_conditions[n - 2]) m_conditions.back() = !m_conditions.back();
    } else if (directive == "#endif") {
      if (m_conditions.size() > 1) m_conditions.pop_back();
    } else if (!m_conditions.back()) {
      return false;
    } else if (directive == "#undef") {
      m_defined.erase(name);
    } else {
      DefineExpandedNames(line);
      if (directive == "#define") m_defined.insert(name);
      return directive != "#define" && !directive.empty();
    }
    return false;
  }

 private:
  static std::string Word(const std::string& line, size_t* pos) {
    *pos += strspn(line.c_str() + *pos, " \t");
    const size_t length = strcspn(line.c_str() + *pos, " \t\r\n$");
    std::string word = line.substr(*pos, length);
    *pos += length;
    return word;
  }

  // A "$name" the preprocessor expanded defines the name (as empty) when it was not.
  void DefineExpandedNames(const std::string& line) {
    for (size_t dollar = line.find('$'); dollar != std::string::npos; dollar = line.find('$', dollar + 1)) {
      size_t end = dollar + 1;
      while (end < line.size() && (isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
      if (end > dollar + 1) m_defined.insert(line.substr(dollar + 1, end - dollar - 1));
    }
  }

  std::set<std::string> m_defined;
  std::vector<bool> m_conditions{true};
};

// True when the options-file line begins with the whole name (any case).
bool LineNamesKey(const char* line, size_t length, const std::string& name) {
  const size_t n = name.size();
  if (n == 0 || n > length || StrNCmpNoCase(line, name.c_str(), n) != 0) return false;
  return n == length || strchr(" \t=\r\n", line[n]) != nullptr;
}

}  // namespace

ZOptionsFileWriter::ZOptionsFileWriter(const char* lineEnd) : m_lineEnd(lineEnd) {}

void ZOptionsFileWriter::NoteDefinitionsBeforeFile(const std::map<std::string, std::string>& definitions) {
  DefinitionsBeforeFile().clear();
  for (const auto& definition : definitions) DefinitionsBeforeFile().insert(definition.first);
}

void ZOptionsFileWriter::Set(const char* key, const char* value) {
  std::string line = key;
  if (value && *value) line = line + " " + value;
  m_keys.push_back({key, line + "\r\n", false});
}

void ZOptionsFileWriter::Drop(const char* key) { m_keys.push_back({key, std::string(), false}); }

ZOptionsFileWriter::Key* ZOptionsFileWriter::KeyOfLine(const char* line, size_t length) {
  for (Key& key : m_keys) {
    if (LineNamesKey(line, length, key.name)) return &key;
  }
  return nullptr;
}

bool ZOptionsFileWriter::ReadOld(const char* path, std::string* old, bool* marked) {
  *marked = false;
  old->clear();
  if (!path || !*path || !SysFile || !SysInterface) {
    m_problem = "no options file is named";
    return false;
  }
  if (!SysFile->Exists(path)) {
    // The user's settings are made by their first save.
    if (ZUserSettings::IsOptionsFile(path)) return true;
    m_problem = std::string("the options file ") + path + " is missing";
    return false;
  }
  // A file that cannot be read whole is not rewritten.
  if (SysInterface->ReadIniFile(old, path, marked)) return true;
  m_problem = std::string("the options file ") + path + " could not be read";
  return false;
}

std::string ZOptionsFileWriter::Rewritten(const std::string& old, bool marked) {
  std::string text = marked ? Utf8Bom : "";
  ConditionWalk conditions(DefinitionsBeforeFile());
  for (size_t pos = 0; pos < old.size();) {
    const size_t end = LineEnd(old, pos);
    const std::string line = old.substr(pos, end - pos);
    pos = end;
    Key* key = conditions.InForce(line) ? KeyOfLine(line.data(), line.size()) : nullptr;
    if (!key) {
      text += line;
      if (line.back() != '\n' && line.back() != '\r') text += m_lineEnd;
    } else if (!key->written) {
      text += key->line;
      key->written = true;
    }
  }
  for (const Key& key : m_keys) {
    if (!key.written) text += key.line;
  }
  return text;
}

bool ZOptionsFileWriter::Write(const char* path, const char* what) {
  m_problem.clear();
  std::string old;
  bool marked = false;
  if (!ReadOld(path, &old, &marked)) return false;
  SysCom->SetSource(ZSRC)->Printf("Saving %s options to %s", what, path);
  const std::string text = Rewritten(old, marked);
  if (ZUserSettings::MakeFolderFor(path) && ReplaceFileContents(path, text.data(), text.size())) return true;
  m_problem = std::string("the options file ") + path + " could not be written";
  SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to write the options file %s", path);
  return false;
}
