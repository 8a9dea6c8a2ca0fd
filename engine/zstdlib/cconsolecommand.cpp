/*
 * Runs typed console text on bound variables: a numeric or flag command parses its text or logs
 * the present value, a string command stores the text as it came.
 */
#include "engine/zstdlib/cconsolecommand.h"

#include <type_traits>

#include "engine/system/zsyscom.h"

CConsoleCommand::CConsoleCommand(const char* name, const char* help) : m_name(name), m_help(help) {}

CConsoleCommand::~CConsoleCommand() {}

template <typename T>
void CConsoleCommandNumber<T>::Execute(const char* text) {
  if (!IsBlankSetting(text)) {
    ReadSetting(GetName(), text, m_range, m_variable);
  } else if constexpr (std::is_floating_point_v<T>) {
    ZLOG("%s(%p) = %f", GetName(), static_cast<void*>(m_variable), double(*m_variable));
  } else {
    ZLOG("%s(%p) = %d", GetName(), static_cast<void*>(m_variable), int(*m_variable));
  }
}

// The header declares these instantiations extern, so another number type needs a line in both
// places.
template class CConsoleCommandNumber<float>;
template class CConsoleCommandNumber<u8>;
template class CConsoleCommandNumber<s32>;

void CConsoleCommandSZ::Execute(const char* text) { *m_variable = text ? text : ""; }
