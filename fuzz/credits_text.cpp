// The credits roll's lines from localised text, whatever the bytes: every line lies inside the
// roll's own copy of the text and holds no line feed, there is one line per line feed and one more
// after the leading empty ones, and the roll scrolls through them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LWBackground/ccreditstext.h"
#include "LWBackground/zcredits.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  // An exact-size copy, so that a read past the text's end is caught.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t length = std::strlen(text.c_str());
  CCreditsText roll;
  const std::unique_ptr<char[]> copy = ZCredits::AddLines(&roll, text.c_str());
  const char* const begin = copy.get();
  const size_t feeds = size_t(std::count(text.c_str(), text.c_str() + length, '\n'));
  Check(size_t(roll.GetLineCount()) == size_t(ZCredits::LeadingLines) + feeds + 1);
  for (int i = ZCredits::LeadingLines; i < roll.GetLineCount(); ++i) {
    const CCreditsText::Line& line = roll.GetLine(i);
    Check(line.text >= begin && line.text <= begin + length);
    Check(std::strchr(line.text, '\n') == nullptr);
    Check(line.kind == CCreditsText::KIND_LEFT || line.kind == CCreditsText::KIND_RIGHT);
  }
  for (int i = 0; i < 4; ++i) {
    roll.Scroll();
    Check(roll.GetPosition() >= 0 && roll.GetPosition() < roll.GetLineCount());
  }
  return 0;
}
