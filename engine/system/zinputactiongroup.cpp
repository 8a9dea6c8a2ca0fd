/*
 * Splits a "+"-joined text into a group's member names, replacing the former ones; a text above
 * 128 characters is reported first. Only names are kept, so members are looked up when the group
 * is queried.
 */
#include "engine/system/zinputactiongroup.h"

#include <cstring>

#include "engine/system/zsyscom.h"

namespace {

// The longest member list the groups were made for.
constexpr size_t MaxMemberText = 128;

}  // namespace

void ZInputActionGroup::SetMembers(const char* text) {
  if (text && strlen(text) > MaxMemberText) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Temporary buffer is not large enough for the members of group %s",
                                    GetName());
    Z_FAIL("a group's member text fits its buffer");
  }
  m_members.clear();
  for (const std::string& name : SplitActionList(text, '+')) m_members.emplace_back(name.c_str());
}
