// Checked reads of a compiled script file: every field is checked against the bytes the stream
// still holds before it is read, so a damaged file is refused with one report instead of a read
// past its end. After the first failure every further read fails too.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"

class SerialInfo_t;

class PpoStreamReader_t {
 public:
  // The file name is used in the damage report.
  PpoStreamReader_t(SerialInfo_t* stream, const char* fileName);

  bool U32(u32& out);
  bool U16(u16& out);
  bool Float(float& out);
  bool Bytes(void* out, u32 n);
  bool Text(std::string& out);
  // Succeeds when count records of at least recordSize bytes each can still follow.
  bool Expect(u64 count, u64 recordSize, const char* what);

  void SetFileName(const char* fileName) { m_fileName = fileName ? fileName : ""; }
  bool Failed() const { return m_failed; }
  // Reports the damage ("Stop! Damaged .ppo image ...") through the script host, calls the
  // fatal-error hook once and answers false.
  bool Fail(const char* what);

 private:
  s64 Remaining() const;

  SerialInfo_t* m_stream;
  const char* m_fileName;
  bool m_failed = false;
};
