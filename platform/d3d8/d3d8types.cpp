/*
 * Gives each result code a fixed lower-case phrase for messages.
 */
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

const char* ResultName(Result r) {
  switch (r) {
    case Result::Ok:
      return "ok";
    case Result::InvalidCall:
      return "invalid call";
    case Result::NotAvailable:
      return "not available";
    case Result::NotFound:
      return "not found";
    case Result::OutOfVideoMemory:
      return "out of video memory";
    case Result::OutOfMemory:
      return "out of memory";
    case Result::DeviceLost:
      return "device lost";
    case Result::DeviceNotReset:
      return "device not reset";
  }
  // Reached only by a number outside the enumeration; having no default case lets compilers warn
  // of an unhandled code.
  return "unknown result";
}

}  // namespace d3d8
