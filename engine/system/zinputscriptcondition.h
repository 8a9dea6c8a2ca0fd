// A state of the running game that an input script can wait for ("<frame> wait <condition> within
// <frames>"). The engine knows no such state: the game registers each kind under its name ("health",
// "notice", "window"), from a static initialiser, and the script reader asks the registry for it by
// name. The registry is a list of the live objects themselves: it takes no lock and allocates nothing,
// so kinds may register before the memory system exists.
#pragma once

#include <string>

class ZInputScriptCondition {
 public:
  // Enters the kind under the name; both texts must outlive it. A name registered twice answers the
  // later one.
  ZInputScriptCondition(const char* name, const char* form);
  virtual ~ZInputScriptCondition();
  ZInputScriptCondition(const ZInputScriptCondition&) = delete;
  ZInputScriptCondition& operator=(const ZInputScriptCondition&) = delete;

  const char* Name() const { return m_name; }
  // What the words after the name must be, as a refusal names it ("<actor> < <number>").
  const char* Form() const { return m_form; }
  // Whether the words after the name (trimmed) are a condition of this kind.
  virtual bool Reads(const std::string& argument) const = 0;
  // Whether it holds in the running game now; false while what it names is missing.
  virtual bool Holds(const std::string& argument) const = 0;

  // The kind registered under the name (case ignored); null when none is.
  static const ZInputScriptCondition* Named(const std::string& name);
  // The registered names joined by ", ", for a refusal; "none" when no kind is registered.
  static std::string Names();

 private:
  const char* m_name;
  const char* m_form;
  ZInputScriptCondition* m_next = nullptr;
};
