/*
 * Listens on a Unix-domain socket and trades length-prefixed frames with one connected peer. Open
 * sets up the socket; after that Poll does the receiving side: it accepts, reads and drops the
 * peer, and calls the handler before it returns. Send may run on another thread, so the peer
 * descriptor changes only under m_sendLock. A failed Send just marks the peer broken, and the next
 * Poll closes it and reports the disconnect from its own thread.
 */
#include "platform/win/toollink.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t HeaderSize = 13;  // type, wParam, lParam
constexpr int SendTimeoutMs = 1000;

// Writes the low byte first whatever the host's byte order: 13 in four bytes becomes 0D 00 00 00.
void PutLE(u8* out, u64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = u8(value >> (8 * i));
}

u64 GetLE(const u8* in, int bytes) {
  u64 value = 0;
  for (int i = 0; i < bytes; ++i) value |= u64(in[i]) << (8 * i);
  return value;
}

// A directory (not a link) that belongs to us and that nobody else may enter.
bool IsPrivateFolder(const char* path) {
  struct stat st;
  // Any group or other permission bit fails the mask: 0700 passes, while 0750 leaves 050 and is
  // refused.
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The kernel supplies the peer's credentials, not the peer itself; a failed query counts as
// another user.
bool SameUser(int fd) {
  struct ucred cred;
  socklen_t length = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == geteuid();
}

}  // namespace

ToolLink::~ToolLink() { Close(); }

bool ToolLink::PrivateRuntimeFolder(char* out, size_t size) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && IsPrivateFolder(runtime)) {
    // snprintf returns the length the whole path needs, so a path cut short to fit the buffer
    // gives false.
    return snprintf(out, size, "%s", runtime) < int(size);
  }
  const char* temp = getenv("TMPDIR");
  if (!temp || !*temp) temp = "/tmp";
  if (snprintf(out, size, "%s/LarkspurWarden-%u", temp, unsigned(geteuid())) >= int(size)) return false;
  // The result is ignored because the folder may exist from an earlier run; the check that follows
  // decides, and refuses one that another user made.
  mkdir(out, 0700);
  return IsPrivateFolder(out);
}

bool ToolLink::Open(char* error, size_t errorSize) {
  Close();
  char folder[sizeof m_path];
  if (!PrivateRuntimeFolder(folder, sizeof folder)) {
    snprintf(error, errorSize, "no private runtime folder");
    return false;
  }
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (snprintf(address.sun_path, sizeof address.sun_path, "%s/LarkspurWarden-debug-%d.sock", folder,
               int(getpid())) >= int(sizeof address.sun_path)) {
    snprintf(error, errorSize, "socket path too long");
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    snprintf(error, errorSize, "socket: %s", strerror(errno));
    return false;
  }
  // A socket file left under the same process id would make bind fail.
  unlink(address.sun_path);
  // The mode is set before listen, since nobody can connect until then.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(address.sun_path, 0600) != 0 || listen(fd, 2) != 0) {
    // The text is built before close and unlink, which may change errno.
    snprintf(error, errorSize, "%s: %s", address.sun_path, strerror(errno));
    close(fd);
    unlink(address.sun_path);
    return false;
  }
  m_listen = fd;
  memcpy(m_path, address.sun_path, sizeof m_path);
  return true;
}

// Tells no handler about a peer it closes. A second call finds both descriptors at -1 and does
// nothing more.
void ToolLink::Close() {
  {
    std::lock_guard<std::mutex> hold(m_sendLock);
    if (m_peer >= 0) close(m_peer);
    m_peer = -1;
    m_peerBroken = false;
  }
  m_inUsed = 0;
  if (m_listen >= 0) {
    close(m_listen);
    unlink(m_path);
  }
  m_listen = -1;
  m_path[0] = 0;
}

void ToolLink::Poll(int timeoutMs, Handler handler, void* context) {
  if (m_listen < 0) return;
  if (m_peer >= 0 && m_peerBroken) DropPeer(handler, context);
  pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_peer, POLLIN, 0}};
  if (poll(fds, m_peer >= 0 ? 2 : 1, timeoutMs) <= 0) return;
  if (fds[0].revents & POLLIN) AcceptPending(handler, context);
  // A peer accepted just above was not part of this poll (its entry holds -1), so its data waits
  // for the next call.
  if (fds[1].fd >= 0 && fds[1].fd == m_peer && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    ReadPeer(handler, context);
  }
}

// One tool at a time, and only one that runs as the same user.
void ToolLink::AcceptPending(Handler handler, void* context) {
  for (;;) {
    int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (m_peer >= 0 || !SameUser(fd)) {
      close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> hold(m_sendLock);
      m_peer = fd;
      m_peerBroken = false;
    }
    m_inUsed = 0;
    handler(context, ToolEvent{ToolEvent::Connected, 0, 0, nullptr});
  }
}

// The lock ends before the handler runs, because a handler that calls Send would otherwise lock
// the same mutex twice.
void ToolLink::DropPeer(Handler handler, void* context) {
  {
    std::lock_guard<std::mutex> hold(m_sendLock);
    if (m_peer < 0) return;
    close(m_peer);
    m_peer = -1;
    m_peerBroken = false;
  }
  m_inUsed = 0;
  handler(context, ToolEvent{ToolEvent::Disconnected, 0, 0, nullptr});
}

void ToolLink::ReadPeer(Handler handler, void* context) {
  for (;;) {
    // The buffer holds the largest frame and the loop below leaves less than one whole frame in
    // it, so there is room for at least one byte. A zero-length read would return 0 and look like
    // a closed connection.
    ssize_t n = recv(m_peer, m_in + m_inUsed, sizeof m_in - m_inUsed, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return DropPeer(handler, context);
    }
    if (n < 0) break;
    m_inUsed += size_t(n);
    while (m_inUsed >= 4) {
      size_t size = size_t(GetLE(m_in, 4));
      // A frame this program cannot hold is a broken or foreign peer.
      if (size < HeaderSize || size > HeaderSize + MaxIncomingPayload) return DropPeer(handler, context);
      if (m_inUsed < 4 + size) break;
      const u8* frame = m_in + 4;
      ToolEvent event{ToolEvent::Message, u32(GetLE(frame + 1, 4)), GetLE(frame + 5, 8), nullptr};
      char text[MaxIncomingPayload + 1];
      size_t payload = size - HeaderSize;
      memcpy(text, frame + HeaderSize, payload);
      text[payload] = 0;
      u8 type = frame[0];
      // The frame leaves the buffer before the handler runs, since the handler may call Close,
      // which resets m_inUsed. The event's text is a local copy and lasts only for that call.
      m_inUsed -= 4 + size;
      memmove(m_in, m_in + 4 + size, m_inUsed);
      if (type == FrameText) {
        event.kind = ToolEvent::Text;
        event.text = text;
      } else if (type != FrameMessage) {
        // Other types are skipped whole, which keeps the stream in step.
        continue;
      }
      handler(context, event);
      if (m_peer < 0) return;
    }
  }
}

// Send calls this with m_sendLock held. The timeout applies to each wait for room, not to the
// whole frame.
bool ToolLink::SendAll(const void* data, size_t size) {
  const u8* bytes = static_cast<const u8*>(data);
  while (size) {
    ssize_t n = send(m_peer, bytes, size, MSG_NOSIGNAL);
    if (n > 0) {
      bytes += n;
      size -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out = {m_peer, POLLOUT, 0};
      if (poll(&out, 1, SendTimeoutMs) > 0) continue;
    }
    return false;
  }
  return true;
}

bool ToolLink::Send(u8 type, u32 wParam, u64 lParam, const void* data, u32 size) {
  std::lock_guard<std::mutex> hold(m_sendLock);
  if (m_peer < 0 || m_peerBroken) return false;
  u8 header[4 + HeaderSize];
  // The size leaves out its own four bytes: a 5-byte payload gives 18, and 22 bytes go out.
  PutLE(header, HeaderSize + size, 4);
  header[4] = type;
  PutLE(header + 5, wParam, 4);
  PutLE(header + 9, lParam, 8);
  if (SendAll(header, sizeof header) && (!size || SendAll(data, size))) return true;
  // Part of the frame may already be sent, so nothing after it could be read correctly.
  m_peerBroken = true;
  return false;
}
