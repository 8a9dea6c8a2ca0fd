// The log channel's formatter writes what printf writes, whether it formats a conversion itself or
// hands it to snprintf: every conversion with its flags, widths, precisions and lengths, at every
// capacity it is cut to.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"

namespace {

// Gives FormatBounded the same call shape as snprintf, so that one argument pack can be passed to
// both.
int EngineFormat(char* buffer, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = ZSysCom::FormatBounded(buffer, capacity, format, args);
  va_end(args);
  return n;
}

// One format with its arguments: what the formatter and snprintf make of it at a capacity.
struct FormatCase {
  std::string label;
  // The argument types are hidden behind this function, which lets cases with different arguments
  // stand in one vector.
  std::function<void(size_t capacity, std::string* engine, int* engineLength, std::string* reference,
                     int* referenceLength)>
      run;
};

// The arguments are captured by value and expanded anew for each call. A pointer is copied but not
// what it points to, so strings passed here must outlive the test run, as literals do.
template <class... Args>
FormatCase Case(const char* format, Args... args) {
  // Builds the name a failure is reported under, such as "%d | 7".
  std::string label = format;
  ((label += " | " + ::testing::PrintToString(args)), ...);
  return {label, [=](size_t capacity, std::string* engine, int* engineLength, std::string* reference,
                     int* referenceLength) {
            // Filled with '#' rather than zeros, so that the terminator has to come from the
            // function called; a zeroed buffer would hide that it was left out.
            std::vector<char> a(capacity + 1, '#'), b(capacity + 1, '#');
            *engineLength = EngineFormat(a.data(), capacity, format, args...);
            *referenceLength = snprintf(b.data(), capacity, format, args...);
            *engine = a.data();
            *reference = b.data();
          }};
}

// Pairs each format with each value: three formats and two values give six cases. T is named by
// the caller because it decides what is really passed, and it must fit the length in the format,
// long for %ld.
template <class T>
void AddAll(std::vector<FormatCase>* cases, const std::vector<const char*>& formats,
            const std::vector<T>& values) {
  for (const char* format : formats) {
    for (const T& value : values) cases->push_back(Case(format, value));
  }
}

std::vector<FormatCase> AllCases() {
  std::vector<FormatCase> cases;
  // The bar at the end of a format makes trailing spaces and empty fields visible: "%.0d|" prints
  // 0 as nothing at all, leaving "|".
  AddAll<int>(&cases,
              {"%d",    "%i",     "%5d|", "%-5d|", "%05d", "%+d", "% d",    "%.3d",  "%8.3d|", "%-+8.3d|",
               "%+05d", "%.0d|",  "%u",   "%x",    "%X",   "%#x", "%#X",    "%#o",   "%o",     "%#.0o|",
               "%#08x", "%-#8x|", "%hhd", "%hd",   "%hhu", "%hu", "%08.3x", "% 07d", "%'d"},
              {0, 1, -1, 7, 42, -42, 255, 65535, 123456789, INT_MIN, INT_MAX});
  // 1L << 40 has its low 32 bits zero, so a conversion that read just an int would print 0.
  AddAll<long>(&cases, {"%ld", "%lu", "%lx", "%-20ld|", "%020ld"}, {0L, -1L, LONG_MIN, LONG_MAX, 1L << 40});
  AddAll<long long>(&cases, {"%lld", "%llu", "%llX", "%#llo", "%qd"}, {0LL, -5LL, LLONG_MIN, LLONG_MAX});
  AddAll<size_t>(&cases, {"%zu", "%zx", "%zd"}, {size_t(0), size_t(12345), SIZE_MAX});
  AddAll<intmax_t>(&cases, {"%jd", "%ju"}, {intmax_t(-3), INTMAX_MAX});
  AddAll<ptrdiff_t>(&cases, {"%td", "%tx"}, {ptrdiff_t(-3), PTRDIFF_MAX});
  AddAll<const char*>(&cases,
                      {"%s", "%10s|", "%-10s|", "%.2s", "%10.2s|", "%-10.2s|", "%.0s|", "%+s", "% s", "%#s"},
                      {"", "abc", "hello world", "0123456789012345678901234567890123456789"});
  // The C standard does not define %s with a null pointer, so the platform's snprintf sets the
  // rule here.
  AddAll<const char*>(&cases, {"%s", "%.3s|", "%10s|"}, {nullptr});
  AddAll<int>(&cases, {"%c", "%5c|", "%-5c|", "%05c|"}, {'x', ' ', 'A'});
  // The values sit on edges: 0.5 and 2.5 round to even under %.0f, giving 0 and 2; 9.9999999e-5
  // rounds up under %g to 0.0001 and so changes from exponent to plain style; DBL_MAX under %f
  // takes 316 characters.
  AddAll<double>(&cases, {"%f",      "%.0f",      "%.1f",  "%.3f",  "%10.3f|", "%-10.3f|",  "%+f", "% f",
                          "%010.3f", "%-010.3f|", "%e",    "%.2e",  "%E",      "%12.4e|",   "%g",  "%.3g",
                          "%.0g",    "%G",        "%10g|", "%+g",   "% .0e",   "%-+12.3g|", "%lf", "%+.0f",
                          "%08.2e",  "%.17g",     "%#g",   "%#.0f", "%a",      "%A",        "%F",  "%'.2f"},
                 {0.0,    -0.0,        1.0,     -1.5,       0.5,     2.5,
                  1e-5,   0.000123456, 99999.5, 123456.789, 1e20,    3.14159265358979,
                  1e-300, 5e-324,      DBL_MAX, -DBL_MIN,   1.0 / 3, 0.125,
                  1e15,   9.9999999e-5});
  AddAll<double>(&cases, {"%f", "%10.3e|", "%-8g|", "%+G", "%F", "%E"}, {INFINITY, -INFINITY, NAN, -NAN});
  AddAll<long double>(&cases, {"%Lf", "%.3Le", "%Lg"}, {1.5L, -2.25L});
  // The address of cases is printed and not followed, so it does not matter that the vector is
  // gone when the test runs.
  AddAll<const void*>(&cases, {"%p", "%20p|", "%-20p|"}, {nullptr, &cases});
  AddAll<const wchar_t*>(&cases, {"%ls", "%5ls|"}, {L"wide"});
  // A negative width from an argument means left alignment: -5 with 3 gives "3    |".
  cases.push_back(Case("%*d|%-*d|%*d|", 5, 1, 5, 2, -5, 3));
  // A negative precision counts as none, so -1 with 7 prints "7", where 3 with 7 prints "007".
  // Width -6 and precision 2 make "ab    " of "abc".
  cases.push_back(Case("%.*d|%.*d|%*.*s|", 3, 7, -1, 7, -6, 2, "abc"));
  cases.push_back(Case("(%s:%d)%s", "zfile.cpp", 412, "text"));
  cases.push_back(Case("%8d (%x) Rout frame update %s on geom %s", 12, 0x500012u, "ZGEOM_Check", "Guard_07"));
  cases.push_back(Case("Time %.3f s, %d frames, %5.1f fps", 61.0625, 3662, 59.94));
  cases.push_back(Case("%y 100%% %d %", 5));
  return cases;
}

class FormatterMatchesPrintf : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatterMatchesPrintf, AtEveryCapacity) {
  // 512 holds the longest case whole, 1 has room for the terminator alone, and the sizes between
  // cut inside numbers, padding and text. "hello world" at 5 must give "hell" and 4, although
  // snprintf answers 11.
  for (size_t capacity : {size_t(512), size_t(1), size_t(2), size_t(5), size_t(9), size_t(14)}) {
    std::string engine, reference;
    int engineLength = 0, referenceLength = 0;
    GetParam().run(capacity, &engine, &engineLength, &reference, &referenceLength);
    EXPECT_EQ(engine, reference) << GetParam().label << " in " << capacity;
    // The formatter answers what it wrote, printf what it would have written.
    EXPECT_EQ(size_t(engineLength), std::min(size_t(referenceLength), capacity - 1)) << GetParam().label;
  }
}

// Turns each case into a test of its own, so one mismatch does not stop the others.
INSTANTIATE_TEST_SUITE_P(Conversions, FormatterMatchesPrintf, ::testing::ValuesIn(AllCases()));

}  // namespace
