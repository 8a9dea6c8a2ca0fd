// A streamer whose "stream file" is a byte string in memory: every read is done at once, inside
// RequestRead, and a read past the bytes fails (ending that stream) as a short file read would.
// For the fuzz targets and the benchmarks, which drive the stream slots and decoders without a
// file or a thread.
#pragma once

#include <cstring>
#include <string>

#include "engine/audio/synth/zsoundstreamer.h"

class MemoryStreamer : public ZSoundStreamer {
 public:
  explicit MemoryStreamer(std::string bytes = std::string()) : bytes(std::move(bytes)) {}

  bool OpenFile(const char*) override { return true; }
  u64 GetFileSize() override { return bytes.size(); }
  void RequestRead(ZSoundStream* stream, u32 filePosition, u32 ringOffset, u32 count, int firstBlock,
                   int blocks) override {
    bool ok = u64(filePosition) + count <= bytes.size() && ringOffset <= ZSoundStream::RingSize &&
              count <= ZSoundStream::RingSize - ringOffset;
    if (ok) memcpy(stream->Ring() + ringOffset, bytes.data() + filePosition, count);
    stream->CompleteRead(stream->GetGeneration(), firstBlock, blocks, ok);
  }

  std::string bytes;
};
