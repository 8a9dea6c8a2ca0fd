#include "engine/system/zinputscriptcondition.h"

#include "engine/zstdlib/zstring.h"

namespace {

// The newest kind first. Static initialisers of several files register: a plain pointer, set to null
// before any of them runs, keeps the order of those initialisers out of it.
ZInputScriptCondition* s_first = nullptr;

}  // namespace

ZInputScriptCondition::ZInputScriptCondition(const char* name, const char* form)
    : m_name(name ? name : ""), m_form(form ? form : ""), m_next(s_first) {
  s_first = this;
}

ZInputScriptCondition::~ZInputScriptCondition() {
  for (ZInputScriptCondition** link = &s_first; *link; link = &(*link)->m_next) {
    if (*link != this) continue;
    *link = m_next;
    return;
  }
}

const ZInputScriptCondition* ZInputScriptCondition::Named(const std::string& name) {
  for (const ZInputScriptCondition* kind = s_first; kind; kind = kind->m_next) {
    if (StrCmpNoCase(kind->m_name, name.c_str()) == 0) return kind;
  }
  return nullptr;
}

std::string ZInputScriptCondition::Names() {
  std::string names;
  for (const ZInputScriptCondition* kind = s_first; kind; kind = kind->m_next) {
    if (Named(kind->m_name) != kind) continue;  // hidden by a later kind of the same name
    names = names.empty() ? kind->m_name : std::string(kind->m_name) + ", " + names;
  }
  return names.empty() ? "none" : names;
}
