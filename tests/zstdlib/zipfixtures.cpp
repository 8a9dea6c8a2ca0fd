/*
 * Builds test payloads and whole zip archives in memory, so that the bytes a reader sees are known
 * exactly. StandardZip writes members into the archive while a second string gathers their
 * directory entries; the directory and the end record follow once the members are done.
 * WithZip64EndRecords takes such an archive and splices two more records in front of its last 22
 * bytes. Numbers go through the Put helpers, which append them in little-endian order whatever the
 * host.
 */
#include "tests/zstdlib/zipfixtures.h"

#include <zlib.h>

#include "engine/zstdlib/zlittleendian.h"

namespace {

void Put16(std::string* out, u16 value) {
  char bytes[2];
  StoreLE16(bytes, value);
  out->append(bytes, 2);
}

void Put32(std::string* out, u32 value) {
  char bytes[4];
  StoreLE32(bytes, value);
  out->append(bytes, 4);
}

void Put64(std::string* out, u64 value) {
  // The low half goes first, so the eight bytes together read as one little-endian number.
  Put32(out, u32(value));
  Put32(out, u32(value >> 32));
}

// Raw deflate without header or trailer, as standard archives hold it.
std::string RawDeflate(const std::string& data) {
  z_stream z = {};
  // Negative window bits make zlib leave out its own header and checksum trailer.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it is asked for after the init. A buffer this
  // large lets the single Z_FINISH call below complete.
  std::string out(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string CompressibleText(size_t size) {
  std::string text;
  // Line numbers repeat after 97 lines, which keeps long texts highly compressible.
  for (int line = 0; text.size() < size; ++line) {
    text += "Line " + std::to_string(line % 97) + " of the squad's orders: hold the bridge.\n";
  }
  text.resize(size);
  return text;
}

std::string NoiseBytes(size_t size, u32 seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of such a generator repeat after short periods. The
    // same seed gives the same bytes.
    c = char(seed >> 24);
  }
  return bytes;
}

std::string StandardZip(const std::vector<StandardMember>& members) {
  std::string zip, directory;
  for (const StandardMember& m : members) {
    std::string data = m.deflate ? RawDeflate(m.content) : m.content;
    // The checksum covers the uncompressed content, even for a deflated member.
    u32 crc = u32(crc32(0, reinterpret_cast<const Bytef*>(m.content.data()), uInt(m.content.size())));
    // These fields, from the version needed to the name length, stand identically in the local
    // header and the directory entry, so they are built once.
    std::string fields;
    Put16(&fields, 20);
    Put16(&fields, 0);
    Put16(&fields, m.deflate ? 8 : 0);
    Put16(&fields, m.time);
    Put16(&fields, m.date);
    Put32(&fields, crc);
    Put32(&fields, u32(data.size()));
    Put32(&fields, u32(m.content.size()));
    Put16(&fields, u16(m.name.size()));

    // Taken before the local header is appended, since the directory entry must point at the
    // header's signature.
    u32 offset = u32(zip.size());
    Put32(&zip, 0x04034B50);
    zip += fields;
    // The extra length is outside the shared fields: the directory entry states 0, so a reader
    // must take the data's start from the local header.
    Put16(&zip, u16(m.localExtra.size()));
    zip += m.name + m.localExtra + data;

    Put32(&directory, 0x02014B50);
    Put16(&directory, 20);
    directory += fields;
    Put16(&directory, 0);  // extra
    Put16(&directory, 0);  // comment
    Put16(&directory, 0);  // disk
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, 0);  // external attributes
    Put32(&directory, offset);
    directory += m.name;
  }
  u32 directoryOffset = u32(zip.size());
  zip += directory;
  Put32(&zip, 0x06054B50);
  Put16(&zip, 0);
  Put16(&zip, 0);
  Put16(&zip, u16(members.size()));
  Put16(&zip, u16(members.size()));
  Put32(&zip, u32(directory.size()));
  Put32(&zip, directoryOffset);
  // The zero comment length closes a record of exactly 22 bytes, which WithZip64EndRecords counts
  // on.
  Put16(&zip, 0);
  return zip;
}

std::string WithZip64EndRecords(const std::string& zip) {
  // Needs an archive of at least 22 bytes that ends in a record without comment; a shorter one
  // would wrap this subtraction.
  const size_t endAt = zip.size() - 22;
  const char* end = zip.data() + endAt;
  std::string records;
  Put32(&records, 0x06064B50);  // the Zip64 end record: its size after this word, then its fields
  // Counts what follows this field: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
  Put64(&records, 44);
  Put16(&records, 45);  // made by
  Put16(&records, 45);  // needed
  Put32(&records, 0);   // disk
  Put32(&records, 0);   // disk of the directory
  Put64(&records, LoadLE16(end + 8));
  Put64(&records, LoadLE16(end + 10));
  Put64(&records, LoadLE32(end + 12));
  Put64(&records, LoadLE32(end + 16));
  Put32(&records, 0x07064B50);  // the locator: disk, position of the Zip64 end record, disk count
  Put32(&records, 0);
  // The Zip64 record lands where the end record used to begin, so its position is endAt.
  Put64(&records, endAt);
  Put32(&records, 1);
  return zip.substr(0, endAt) + records + zip.substr(endAt);
}
