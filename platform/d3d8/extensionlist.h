// Whether a space-separated extension list (as GL and EGL report them) names an extension.
#pragma once

namespace d3d8 {

bool ExtensionListHas(const char* list, const char* name);

}  // namespace d3d8
