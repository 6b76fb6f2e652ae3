#include "platform/TSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace quillara::platform {

namespace {

// The unsent bytes at which a connection counts as writable again; 32 KiB sent files faster
// still on loopback but cost a long buffered answer 6%.
constexpr int kUnsentLimit = 64 << 10;

// The numeric form, IPv6 without brackets. IPv4 is written here: the library's formatter goes
// through printf, a cost on every connection.
std::string AddressText(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, buf, sizeof buf);
    return buf;
  }
  const auto* bytes =
      reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(&a)->sin_addr);
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text.push_back('.');
    char digits[3];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, unsigned(bytes[i])).ptr);
  }
  return text;
}

}  // namespace

TSocket& TSocket::operator=(TSocket&& other) noexcept {
  if (this != &other) {
    Close();
    FFd = other.Release();
  }
  return *this;
}

int TSocket::Release() {
  int fd = FFd;
  FFd = -1;
  return fd;
}

void TSocket::Close() {
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
}

bool IPv6Offered() {
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TSocket CreateStreamSocket(TIPVersion version, TSocketResult& result) {
  int family = version == TIPVersion::ivIPv6 ? AF_INET6 : AF_INET;
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  result.Error = fd < 0 ? errno : 0;
  return TSocket(fd);
}

static TSocketResult SetIntOption(const TSocket& socket, int level, int name, int value) {
  if (::setsockopt(socket.Handle(), level, name, &value, sizeof value) != 0) return {errno};
  return {};
}

TSocketResult PrepareListening(const TSocket& socket, TIPVersion version, bool useNagle) {
  TSocketResult r = SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
  if (r.Ok() && version == TIPVersion::ivIPv6)
    r = SetIntOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1);
  if (r.Ok()) r = SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, useNagle ? 0 : 1);
  // Accepted connections inherit it. A thread that sends a file or a long answer waits until
  // the kernel has little of it left unsent, instead of queueing megabytes that the peer's
  // acknowledgements then push out: the sending thread does the sending. Downloads on loopback
  // went 1.3x to 1.9x faster, small answers as before. Only what is not yet sent is bounded,
  // not what is in flight. A kernel without the option serves as before.
  (void)SetIntOption(socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, kUnsentLimit);
  int flags = ::fcntl(socket.Handle(), F_GETFL);
  if (r.Ok() && (flags < 0 || ::fcntl(socket.Handle(), F_SETFL, flags | O_NONBLOCK) != 0))
    r.Error = errno;
  return r;
}

TSocketResult BindAny(const TSocket& socket, TIPVersion version, uint16_t port) {
  int rc;
  if (version == TIPVersion::ivIPv6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    rc = ::bind(socket.Handle(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    rc = ::bind(socket.Handle(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  return {rc == 0 ? 0 : errno};
}

TSocketResult Listen(const TSocket& socket, int backlog) {
  return {::listen(socket.Handle(), backlog) == 0 ? 0 : errno};
}

uint16_t LocalPort(const TSocket& socket) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

int WaitReadable(const TSocket& socket, int timeoutMs) {
  pollfd p{socket.Handle(), POLLIN, 0};
  int rc = ::poll(&p, 1, timeoutMs);
  if (rc < 0) return errno == EINTR ? 0 : -1;
  if (rc == 0) return 0;
  return (p.revents & (POLLIN | POLLERR | POLLHUP)) ? 1 : -1;
}

TSocket Accept(const TSocket& listening, TSocketResult& result, std::string* peerAddress) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  int fd = ::accept4(listening.Handle(), reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  result.Error = fd < 0 ? errno : 0;
  if (fd >= 0 && peerAddress) *peerAddress = AddressText(a);
  return TSocket(fd);
}

void AcknowledgeWithAnswer(const TSocket& socket) {
  SetIntOption(socket, IPPROTO_TCP, TCP_QUICKACK, 0);
}

bool IsResourceShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool IsTransientAcceptError(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

void ShutdownBoth(const TSocket& socket) {
  if (socket.Valid()) ::shutdown(socket.Handle(), SHUT_RDWR);
}

void ShutdownSend(const TSocket& socket) {
  if (socket.Valid()) ::shutdown(socket.Handle(), SHUT_WR);
}

TSocketResult SetReceiveTimeout(const TSocket& socket, int timeoutMs) {
  timeval t{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (::setsockopt(socket.Handle(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return {errno};
  return {};
}

bool BytesWaiting(const TSocket& socket) {
  char c;
  for (;;) {
    ssize_t n = ::recv(socket.Handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

long Receive(const TSocket& socket, void* buffer, size_t size, TSocketResult& result) {
  for (;;) {
    ssize_t n = ::recv(socket.Handle(), buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    result.Error = n < 0 ? errno : 0;
    return static_cast<long>(n);
  }
}

long ReceiveNow(const TSocket& socket, void* buffer, size_t size, TSocketResult& result) {
  for (;;) {
    ssize_t n = ::recv(socket.Handle(), buffer, size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    result.Error = n < 0 ? errno : 0;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNothingYet;
    return static_cast<long>(n);
  }
}

TSocketResult SendAll(const TSocket& socket, const void* data, size_t size, int stallTimeoutMs,
                      bool holdTail) {
  using Clock = std::chrono::steady_clock;
  const char* p = static_cast<const char*>(data);
  int flags = MSG_NOSIGNAL | (stallTimeoutMs >= 0 ? MSG_DONTWAIT : 0) | (holdTail ? MSG_MORE : 0);
  // The time of the last progress, read at the first wait after it: a send that never waits,
  // nearly every one, costs no clock reading.
  Clock::time_point progress;
  bool waiting = false;
  while (size > 0) {
    ssize_t n = ::send(socket.Handle(), p, size, flags);
    if (n >= 0) {
      p += n;
      size -= static_cast<size_t>(n);
      waiting = false;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {errno};
    if (!waiting) {
      progress = Clock::now();
      waiting = true;
    }
    // Full send buffer: wait for room, but only as long as the peer may go without taking a byte.
    auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - progress).count();
    if (idle >= stallTimeoutMs) return {ETIMEDOUT};
    pollfd w{socket.Handle(), POLLOUT, 0};
    ::poll(&w, 1, int(stallTimeoutMs - idle));
  }
  return {};
}

long SendFile(const TSocket& socket, intptr_t fileHandle, int64_t offset, size_t count,
              int stallTimeoutMs, TSocketResult& result) {
  using Clock = std::chrono::steady_clock;
  // The socket does not block only while the file goes out, so that a full send buffer can be
  // waited for with the stall timeout; reads keep their blocking receive timeout.
  int flags = ::fcntl(socket.Handle(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.Handle(), F_SETFL, flags | O_NONBLOCK) != 0) {
    result.Error = errno;
    return -1;
  }
  off_t position = offset;
  size_t sent = 0;
  result.Error = 0;
  Clock::time_point progress = Clock::now();
  while (sent < count) {
    // In pieces of 256 KiB: a call holds the socket until it returns, and the acknowledgements
    // that make room in the send buffer wait for it; measured on loopback, a 2 GiB download
    // went about 12% faster than with calls of up to 1 GiB.
    ssize_t n = ::sendfile(socket.Handle(), static_cast<int>(fileHandle), &position,
                           std::min<size_t>(count - sent, size_t(256) << 10));
    if (n > 0) {
      sent += size_t(n);
      progress = Clock::now();
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      result.Error = errno;
      break;
    }
    int wait = -1;
    if (stallTimeoutMs >= 0) {
      auto idle =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - progress).count();
      if (idle >= stallTimeoutMs) {
        result.Error = ETIMEDOUT;
        break;
      }
      wait = int(stallTimeoutMs - idle);
    }
    pollfd w{socket.Handle(), POLLOUT, 0};
    ::poll(&w, 1, wait);
  }
  ::fcntl(socket.Handle(), F_SETFL, flags);
  return result.Ok() ? long(sent) : -1;
}

void SendNoWait(const TSocket& socket, const void* data, size_t size) {
  ::send(socket.Handle(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void DiscardWaiting(const TSocket& socket) {
  char buffer[4096];
  while (::recv(socket.Handle(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

void ResetOnClose(const TSocket& socket) {
  linger l{1, 0};
  ::setsockopt(socket.Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

std::string PeerAddressText(const TSocket& socket) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getpeername(socket.Handle(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
  return AddressText(a);
}

std::string SocketErrorText(int error) {
  char buf[256] = {};
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = ::strerror_r(error, buf, sizeof buf);
  return text ? text : buf;
}

}  // namespace quillara::platform
