// Writing settings back into an options file in place, as the general and the graphics options are.
// A key set here takes the place of the first line in force that names it (the whole name, any case,
// followed by a blank, "=" or the line's end); later lines in force naming it go, and so does every
// line in force naming a dropped key. A line is in force when the file's conditions (#ifdef, #ifndef,
// #else, #endif, with #define, #undef and "$name" on the way) let it through from the definitions
// given before the file, as the preprocessor read it this run: the lines of the other branches stay
// as they are, so a value kept for another set of definitions is not lost. Keys that no line in force
// named are appended. Every other line (comments, directives, other keys) is copied as it is, and a
// byte-order mark in front stays.
//
// The file must exist and be read whole, except the options file of the user's settings, which the
// first save makes (ZUserSettings). The new text replaces the old in one step (ReplaceFileContents).
#pragma once

#include <map>
#include <string>
#include <vector>

class ZOptionsFileWriter {
 public:
  // lineEnd: what ends a copied last line that had no end (a key's line ends with "\r\n").
  explicit ZOptionsFileWriter(const char* lineEnd);

  // The preprocessor notes the definitions in force as it begins the options file (the "-D" names,
  // and those left from an earlier start): the conditions of the file are weighed from them.
  static void NoteDefinitionsBeforeFile(const std::map<std::string, std::string>& definitions);

  // The key's line: "key value", or the key alone for an empty value. The first key set or dropped
  // under a name is the one its lines take.
  void Set(const char* key, const char* value);
  // The key's lines in force go and none is written.
  void Drop(const char* key);
  // Rewrites the file at path; what names the options in the log ("general", "graphics"). False when
  // it could not be read or written: the file is then as it was and Problem says why.
  bool Write(const char* path, const char* what);
  // Why the last Write failed, in words for the player; "" after one that succeeded.
  const std::string& Problem() const { return m_problem; }

 private:
  struct Key {
    std::string name;
    std::string line;  // with its line end; empty for a dropped key
    bool written;
  };

  bool ReadOld(const char* path, std::string* old, bool* marked);
  // The text with the keys in place of their lines in force.
  std::string Rewritten(const std::string& old, bool marked);
  // The key whose name the line begins with; null for none.
  Key* KeyOfLine(const char* line, size_t length);

  std::string m_lineEnd;
  std::vector<Key> m_keys;
  std::string m_problem;
};
