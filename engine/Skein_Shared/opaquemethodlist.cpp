/*
 * Builds the descriptor list and the entry-point array that must agree on each method's position,
 * since calls are dispatched by index.
 */
#include "engine/Skein_Shared/opaquemethodlist.h"

#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scriptexception.h"

void AddMethod(OpaqueMethodList_t* list, const char* name, const char* resultText, const char* argumentText) {
  auto& methods = list->Methods();
  for (const OpaqueMethodData_t& method : methods) {
    if (StrCmpNoCase(method.name.c_str(), name) == 0) {
      RaiseScriptException(ZSRC, "Method is shadowed by prior definition");
      break;
    }
  }
  // A shadowed name still takes a place; skipping it would shift later indexes away from their
  // entry points.
  OpaqueMethodData_t& method = methods.emplace_back();
  method.index = s32(methods.size() - 1);
  method.name = name;
  method.result.Parse(resultText);
  method.arguments.Parse(argumentText);
}

bool OpaqueMethodArray_t::Append(OpaqueMethodEntry_t entry) {
  if (m_count >= m_capacity) return false;
  m_entries[m_count++] = entry;
  return true;
}

bool RegisterMethodDefs(OpaqueMethodList_t* list, OpaqueMethodArray_t& array, const OpaqueMethodDef_t* defs,
                        u32 count) {
  bool fits = true;
  for (u32 i = 0; i < count; ++i) {
    AddMethod(list, defs[i].name, defs[i].resultText, defs[i].argumentText);
    if (list->RegistersEntries() && !array.Append(defs[i].entry)) fits = false;
  }
  // With 3 methods here, the base's second gets list index 4, which Dispatch lowers to 1 for the
  // base's own array.
  list->StopRegisteringEntries();
  return fits;
}

void EnsureMethodData(OpaqueMethodArray_t& array, OpaqueType_t* instance) {
  if (!array.IsEmpty()) return;
  // This list is dropped on return; only the entries appended to the array remain.
  OpaqueMethodList_t list(true);
  instance->RegisterMethods(&list);
}
