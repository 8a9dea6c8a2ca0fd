// Reading every member of a pack (deflated text and stored noise, 32 MB in all) through the zip
// archive, against inflating and copying the same members straight from memory with zlib. Both
// sides check each member against its CRC-32, as a whole read must.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "engine/zstdlib/fszip.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

// Builds a pack once, on the first call of TestPack, and times two ways of reading it. The pack is
// written to a temporary file, then loaded whole into memory and indexed by IndexMembers. The
// engine arm opens the file by path and reads members by name, while the reference arm works on
// the loaded bytes through the recorded offsets. Both follow the same member list and report
// uncompressed bytes, so their rates compare directly. The file must outlive the benchmarks, so
// main deletes it last.
constexpr size_t MemberSize = 512 * 1024;
constexpr int TextMembers = 48;
constexpr int NoiseMembers = 16;

// Filled by position in IndexMembers, so the order of the fields matters there. The offset counts
// from the start of the pack's bytes.
struct MemberData {
  std::string name;
  u16 method;
  u32 crc, dataOffset, compressedSize, size;
};

struct Pack {
  std::string path;
  std::string bytes;
  std::vector<MemberData> members;
  size_t totalBytes = 0;
};

std::string MemberContent(int index, bool text) {
  std::string content(MemberSize, '\0');
  u32 seed = u32(index) * 2654435761u + 1;
  for (size_t i = 0; i < content.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Text takes the 35-character line at a position jittered by 0 to 7, so it compresses without
    // being a plain repeat: i = 34 with a jitter of 3 gives 37 % 35 = 2, the 'e' of "the". Noise
    // takes the seed's top byte, since the low bits of such a generator repeat after short
    // periods.
    content[i] = text ? "the squad holds the bridge at dawn\n"[(i + (seed >> 29)) % 35] : char(seed >> 24);
  }
  return content;
}

// The members as the archive's central directory lists them, with their data offsets.
void IndexMembers(Pack* pack) {
  const std::string& b = pack->bytes;
  // The end record is 22 bytes long when no comment follows it, so the backward search starts at
  // the last place where one fits.
  size_t end = b.rfind("PK\x05\x06", b.size() - 22);
  u32 position = LoadLE32(b.data() + end + 16);
  u16 count = LoadLE16(b.data() + end + 10);
  for (u16 i = 0; i < count; ++i) {
    const char* entry = b.data() + position;
    u16 nameLength = LoadLE16(entry + 28);
    u32 local = LoadLE32(entry + 42);
    MemberData member{std::string(entry + 46, nameLength),
                      LoadLE16(entry + 10),
                      LoadLE32(entry + 16),
                      0,
                      LoadLE32(entry + 20),
                      LoadLE32(entry + 24)};
    // The data follows the local header: 30 fixed bytes, then the name and the extra field. Both
    // lengths come from the local header because its extra field may differ in length from the
    // directory's. With a 10-byte name and no extra field, the data starts at local + 40.
    member.dataOffset = local + 30 + LoadLE16(b.data() + local + 26) + LoadLE16(b.data() + local + 28);
    pack->members.push_back(member);
    pack->totalBytes += member.size;
    // Each directory entry is 46 fixed bytes followed by name, extra field and comment, and all
    // three lengths must be added to land on the next entry.
    position += 46 + nameLength + LoadLE16(entry + 30) + LoadLE16(entry + 32);
  }
}

const Pack& TestPack() {
  static Pack pack = [] {
    Pack made;
    const char* tmp = getenv("TMPDIR");
    made.path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/lwbench-pack-" + std::to_string(getpid()) + ".zip";
    FsZip_t writer;
    writer.Init(made.path.c_str(), FsZip_t::ModeCreate);
    for (int i = 0; i < TextMembers + NoiseMembers; ++i) {
      // Every fourth member is noise, which over 64 members gives the 48 text and 16 noise ones
      // the constants name.
      bool text = i % 4 != 3;
      std::string content = MemberContent(i, text);
      std::string name = std::string(text ? "text/" : "noise/") + std::to_string(i) + ".bin";
      writer.AddFileFromMemory(name.c_str(), nullptr, content.data(), u32(content.size()));
    }
    // Has to come before the file is read back below, as the writer is still alive at that point.
    writer.Flush();
    FILE* file = fopen(made.path.c_str(), "rb");
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) made.bytes.append(chunk, n);
    fclose(file);
    IndexMembers(&made);
    return made;
  }();
  return pack;
}

void ReadPack_engine(benchmark::State& state) {
  const Pack& pack = TestPack();
  // Opened outside the timed loop, so the measurement covers reading members and not opening the
  // archive.
  FsZip_t zip;
  if (!zip.Init(pack.path.c_str(), FsZip_t::ModePrecached)) state.SkipWithError("pack not readable");
  std::vector<char> buffer(MemberSize);
  for (auto _ : state) {
    for (const MemberData& member : pack.members) {
      if (zip.ReadFile(member.name.c_str(), buffer.data(), int(member.size), 0) != int(member.size)) {
        // SkipWithError marks the run as failed but does not leave the function, so the remaining
        // members of this pass are still read.
        state.SkipWithError("read failed");
      }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(pack.totalBytes));
}

void ReadPack_reference(benchmark::State& state) {
  const Pack& pack = TestPack();
  std::vector<char> buffer(MemberSize);
  for (auto _ : state) {
    for (const MemberData& member : pack.members) {
      const char* data = pack.bytes.data() + member.dataOffset;
      if (member.method == 0) {
        memcpy(buffer.data(), data, member.size);
      } else {
        z_stream z = {};
        // Negative window bits select raw deflate, the form zip members have, with no zlib header
        // or checksum around it.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = member.compressedSize;
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = member.size;
        // The output space is exactly the member's size, so one call with Z_FINISH must reach the
        // end of the stream; any other answer means the data and its recorded sizes disagree.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
      }
      if (crc32(0, reinterpret_cast<const Bytef*>(buffer.data()), member.size) != member.crc)
        state.SkipWithError("CRC-32 mismatch");
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(pack.totalBytes));
}

}  // namespace

BENCHMARK(ReadPack_engine)->Name("ReadPack/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPack_reference)->Name("ReadPack/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  int result = RunWithRatios(argc, argv);
  remove(TestPack().path.c_str());
  return result;
}
