// Data and archives the zip tests build: compressible and incompressible contents, and standard
// archives laid out byte by byte as other tools write them.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// Text that deflates well.
std::string CompressibleText(size_t size);
// Bytes that deflate does not shrink.
std::string NoiseBytes(size_t size, u32 seed);

// One member of a standard archive.
struct StandardMember {
  std::string name;
  std::string content;
  bool deflate;
  std::string localExtra;  // extra field of the local header only, as some tools write
  u16 date = 0x5A21;       // 2025-01-01
  u16 time = 0x6000;       // 12:00:00
};

// A standard archive: local headers, the central directory and the end record, nothing else.
std::string StandardZip(const std::vector<StandardMember>& members);

// The archive (of StandardZip: no comment) with a Zip64 end record and its locator in front of the
// end record, as Info-ZIP writes them; the Zip64 record repeats the classic record's values.
std::string WithZip64EndRecords(const std::string& zip);
