// The local endpoint through which the external debug tool talks to the program, standing in for
// the window messages of the tool protocol. It is a Unix-domain socket in the user's private
// runtime folder (mode 0600; only peers of the same user are accepted), one tool at a time.
//
// Frames, little-endian: u32 size (the bytes that follow), u8 type, u32 wParam, u64 lParam, then
// size - 13 bytes of payload.
//   type 1, message: wParam = program id x 256 + kind, lParam = the value (window ids, handles).
//   type 2, data:    wParam = data kind (0 log text with its NUL, 2 profile record), lParam = the
//                    sender's window; the payload is the data.
//   type 3, text:    wParam = program id x 256 + kind, lParam 0; the payload is the text without a
//                    NUL. It stands in for a text passed as a global atom.
#pragma once

#include <sys/un.h>

#include <atomic>
#include <mutex>

#include "engine/zstdlib/ztypes.h"

struct ToolEvent {
  enum Kind { Connected, Message, Text, Disconnected };
  Kind kind;
  u32 wParam;
  u64 lParam;
  const char* text;  // Text events
};

class ToolLink {
 public:
  enum : u8 { FrameMessage = 1, FrameData = 2, FrameText = 3 };
  static constexpr u32 MaxIncomingPayload = 4096;

  using Handler = void (*)(void* context, const ToolEvent& event);

  ToolLink() = default;
  ToolLink(const ToolLink&) = delete;
  ToolLink& operator=(const ToolLink&) = delete;
  ~ToolLink();

  // Creates the listening socket; on failure the reason is written to the error buffer.
  bool Open(char* error, size_t errorSize);
  void Close();
  bool IsOpen() const { return m_listen >= 0; }
  bool HasPeer() const { return m_peer >= 0 && !m_peerBroken; }
  const char* Path() const { return m_path; }

  // Waits up to timeoutMs for a tool to connect or send, then hands every complete frame and every
  // connection change to the handler. Main thread only.
  void Poll(int timeoutMs, Handler handler, void* context);
  // Sends one frame to the connected tool; false without one or when it fails (the tool is then
  // dropped at the next poll). Any thread.
  bool Send(u8 type, u32 wParam, u64 lParam, const void* data, u32 size);

  // The folder the socket goes in: $XDG_RUNTIME_DIR when it is private to the user, else a private
  // folder of our own in the temporary folder.
  static bool PrivateRuntimeFolder(char* out, size_t size);

 private:
  void AcceptPending(Handler handler, void* context);
  void ReadPeer(Handler handler, void* context);
  void DropPeer(Handler handler, void* context);
  bool SendAll(const void* data, size_t size);

  int m_listen = -1;
  int m_peer = -1;
  std::atomic<bool> m_peerBroken{false};
  std::mutex m_sendLock;
  char m_path[sizeof(sockaddr_un::sun_path)] = {};
  u8 m_in[4 + 13 + MaxIncomingPayload];
  size_t m_inUsed = 0;
};
