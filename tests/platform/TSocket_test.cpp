#include "platform/TSocket.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>
#endif

using namespace quillara;
using namespace quillara::platform;

#ifndef _WIN32
namespace {

void ListenOnLoopback(TSocket& listening) {
  TSocketResult r;
  listening = CreateStreamSocket(TIPVersion::ivIPv4, r);
  ASSERT_TRUE(r.Ok());
  ASSERT_TRUE(PrepareListening(listening, TIPVersion::ivIPv4, false).Ok());
  ASSERT_TRUE(BindAny(listening, TIPVersion::ivIPv4, 0).Ok());
  ASSERT_TRUE(Listen(listening, 4).Ok());
}

// Connects the client's socket to 127.0.0.1 and takes the connection on the server's side.
void ConnectAndAccept(int client, const TSocket& listening, TSocket& accepted, std::string* peer) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(LocalPort(listening));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  TSocketResult r;
  for (int tries = 0; tries < 1000 && !accepted.Valid(); ++tries) {
    accepted = Accept(listening, r, peer);
    if (!accepted.Valid()) ::usleep(1000);
  }
  ASSERT_TRUE(accepted.Valid());
}

// Segments a socket has sent and received so far, as the kernel counts them.
std::pair<unsigned, unsigned> Segments(int fd) {
  tcp_info info{};
  socklen_t len = sizeof info;
  ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len);
  return {info.tcpi_segs_out, info.tcpi_segs_in};
}

struct TPair {
  TSocket Listening, Server;
  int Client = -1;
  ~TPair() {
    if (Client >= 0) ::close(Client);
  }
};

void Connect(TPair& pair) {
  ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(pair.Listening));
  pair.Client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NO_FATAL_FAILURE(ConnectAndAccept(pair.Client, pair.Listening, pair.Server, nullptr));
}

}  // namespace
#endif

// Every octet width, from one digit to three, as the access log and the session data show it.
TEST(TSocket, ThePeerAddressIsWrittenInFull) {
#ifdef _WIN32
  GTEST_SKIP() << "connecting from chosen loopback addresses is tried on Linux";
#else
  TSocket listening;
  ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(listening));
  for (const char* source : {"127.0.0.1", "127.10.200.3", "127.255.0.99"}) {
    SCOPED_TRACE(source);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    std::string peer;
    TSocket accepted;
    ASSERT_NO_FATAL_FAILURE(ConnectAndAccept(fd, listening, accepted, &peer));
    EXPECT_EQ(peer, source);
    EXPECT_EQ(PeerAddressText(accepted), source);
    ::close(fd);
  }
#endif
}

// A request acknowledged by its answer, and an answer that leaves with the close, cost one
// segment where three would go; bytes sent without holding leave while the connection stays.
TEST(TSocket, AShortAnswerLeavesWithItsAcknowledgementAndTheClose) {
#ifdef _WIN32
  GTEST_SKIP() << "segment counts are read on Linux";
#else
  // A delayed acknowledgement is sent on its own after 40 ms: a thread held up that long could
  // see it once, never three times.
  bool oneSegment = false;
  for (int attempt = 0; attempt < 3 && !oneSegment; ++attempt) {
    TPair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(pair));
    AcknowledgeWithAnswer(pair.Server);
    unsigned before = Segments(pair.Client).second;
    ASSERT_EQ(::send(pair.Client, "ask", 3, 0), 3);
    char buffer[16];
    TSocketResult r;
    ASSERT_EQ(Receive(pair.Server, buffer, sizeof buffer, r), 3);
    ASSERT_TRUE(SendAll(pair.Server, "answer", 6, -1, true).Ok());
    pair.Server.Close();
    std::string got;
    for (long n; (n = ::recv(pair.Client, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
    EXPECT_EQ(got, "answer");
    oneSegment = Segments(pair.Client).second - before == 1;
  }
  EXPECT_TRUE(oneSegment);

  TPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair));
  ASSERT_TRUE(SendAll(pair.Server, "interim", 7, -1, false).Ok());
  pollfd readable{pair.Client, POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 5000), 1);
  char buffer[16];
  EXPECT_EQ(::recv(pair.Client, buffer, sizeof buffer, 0), 7);
#endif
}

// A file sent to a peer that reads slowly: the sending thread waits with little of it left unsent
// in the kernel, not megabytes, and every byte arrives in order.
TEST(TSocket, AFileGoesOutWholeWithLittleOfItUnsentAtATime) {
#ifdef _WIN32
  GTEST_SKIP() << "unsent bytes are read on Linux";
#else
  constexpr size_t kSize = size_t(16) << 20;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> content(kSize);
  for (size_t i = 0; i < kSize; ++i) content[i] = static_cast<unsigned char>(i * 7 + i / 4096);
  ASSERT_EQ(std::fwrite(content.data(), 1, kSize, file), kSize);
  ASSERT_EQ(std::fflush(file), 0);

  TPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair));
  long sent = 0;
  std::thread sender([&] {
    TSocketResult r;
    sent = SendFile(pair.Server, ::fileno(file), 0, kSize, 10000, r);
  });
  std::vector<unsigned char> got;
  got.reserve(kSize);
  int mostUnsent = 0;
  std::vector<unsigned char> buffer(64 << 10);
  for (long n; (n = ::recv(pair.Client, buffer.data(), buffer.size(), 0)) > 0;) {
    got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    if (got.size() >= kSize) break;
    // Slowly enough that the sender always waits for room.
    ::usleep(200);
    int unsent = 0;
    ASSERT_EQ(::ioctl(pair.Server.Handle(), SIOCOUTQNSD, &unsent), 0);
    mostUnsent = std::max(mostUnsent, unsent);
  }
  sender.join();
  std::fclose(file);
  EXPECT_EQ(sent, long(kSize));
  EXPECT_TRUE(got == content);
  // The bound, plus what one call may queue past it.
  EXPECT_LE(mostUnsent, 512 << 10);
#endif
}
