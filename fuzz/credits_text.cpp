// The credits roll's lines from localised text, whatever the bytes: every line is the roll's own
// copy of its piece of the text (a leading space moves it right) and holds no line feed, there is
// one line per line feed and one more after the leading empty ones, and the roll scrolls through them.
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
  const size_t feeds = size_t(std::count(text.c_str(), text.c_str() + length, '\n'));
  Check(size_t(roll.GetLineCount()) == size_t(ZCredits::LeadingLines) + feeds + 1);
  size_t start = 0;
  for (int i = ZCredits::LeadingLines; i < roll.GetLineCount(); ++i) {
    const size_t feed = std::min(text.find('\n', start), length);
    std::string piece = text.substr(start, feed - start);
    start = feed + 1;
    const bool right = !piece.empty() && piece[0] == ' ';
    if (right) piece.erase(0, 1);
    const CCreditsText::Line& line = roll.GetLine(i);
    Check(line.text != nullptr);
    Check(piece == line.text);
    Check(line.kind == (right ? CCreditsText::KIND_RIGHT : CCreditsText::KIND_LEFT));
  }
  for (int i = 0; i < 4; ++i) {
    roll.Scroll();
    Check(roll.GetPosition() >= 0 && roll.GetPosition() < roll.GetLineCount());
  }
  return 0;
}
