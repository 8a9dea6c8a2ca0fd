// A shared library standing for an outside one (a GL driver): its own code calls operator new, which
// the program's exported definition answers, as it answers a real library's C++ code.
#include <cstddef>
#include <new>

extern "C" void* OutsideLibraryAllocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(::operator new(size));
  // Touched after the call, so operator new is not reached by a tail call from here and sees this
  // library as its caller.
  block[0] = 0;
  return block;
}
