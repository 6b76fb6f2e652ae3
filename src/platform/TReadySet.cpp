#include "platform/TReadySet.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace quillara::platform {

namespace {

// Keys of the set's own descriptors; the callers' keys are theirs, so these sit where no
// counter of the caller's reaches.
constexpr uint64_t kWakeKey = ~uint64_t(0);
constexpr uint64_t kAlarmKey = ~uint64_t(0) - 1;
// A server listens on a few addresses; more looked-at sockets are ordinary ones.
constexpr size_t kMaxLookedAt = 4;

int Control(int epoll, int op, int fd, uint32_t events, uint64_t key) {
  epoll_event e{};
  e.events = events;
  e.data.u64 = key;
  return ::epoll_ctl(epoll, op, fd, &e) == 0 ? 0 : errno;
}

}  // namespace

// One epoll descriptor that every waiter blocks on; the kernel hands each report to one of
// them. The wake descriptor stays readable once written, so it reaches every waiter. Woken is
// kept beside it because epoll takes ready descriptors in turn: after a wake, a socket or the
// alarm could still come out of a later wait before the wake descriptor's turn comes again.
//
// epoll wakes a sleeping waiter for every report, even one that a looking waiter takes: with a
// client alone, a sleeper was woken for each of its connections, on the looker's processor.
// So the looker takes the looked-at sockets out of epoll's sight while it looks, and polls them
// itself. Armed says who may report such a socket: whoever clears it owns the report, so a
// sleeper told of a socket the looker has taken lets the report go.
struct TReadySet::TState {
  struct TLookedAt {
    int Fd = -1;
    uint64_t Key = 0;
    std::atomic<bool> Armed{false};
  };

  int Epoll = -1;
  int WakeFd = -1;
  int AlarmFd = -1;
  int Error = 0;
  std::atomic<bool> Woken{false};
  std::atomic<bool> Looking{false};
  std::mutex AddLock;
  std::array<TLookedAt, kMaxLookedAt> LookedAt;
  std::atomic<size_t> LookedAtCount{0};

  ~TState() {
    for (int fd : {Epoll, WakeFd, AlarmFd})
      if (fd >= 0) ::close(fd);
  }
  TLookedAt* FindLookedAt(int fd) {
    for (size_t i = 0, end = LookedAtCount.load(std::memory_order_acquire); i < end; ++i)
      if (LookedAt[i].Fd == fd) return &LookedAt[i];
    return nullptr;
  }
  // False for a looked-at socket whose report someone else owns.
  bool TakeReport(uint64_t key) {
    for (size_t i = 0, end = LookedAtCount.load(std::memory_order_acquire); i < end; ++i)
      if (LookedAt[i].Key == key) return LookedAt[i].Armed.exchange(false);
    return true;
  }
  int Arm(TLookedAt& socket) {
    socket.Armed.store(true);
    return Control(Epoll, EPOLL_CTL_MOD, socket.Fd, EPOLLIN | EPOLLONESHOT, socket.Key);
  }
  int Look(epoll_event& e, std::chrono::microseconds howLong);
};

// Returns 1 with the report in e, or 0 when nothing came within howLong.
int TReadySet::TState::Look(epoll_event& e, std::chrono::microseconds howLong) {
  std::array<pollfd, kMaxLookedAt> polled{};
  std::array<TLookedAt*, kMaxLookedAt> owned{};
  size_t count = 0;
  for (size_t i = 0, end = LookedAtCount.load(std::memory_order_acquire); i < end; ++i) {
    TLookedAt& socket = LookedAt[i];
    // One reported already belongs to its waiter until it is armed again.
    if (!socket.Armed.exchange(false)) continue;
    // Errors are reported whatever the mask: one shot keeps that to a single report.
    Control(Epoll, EPOLL_CTL_MOD, socket.Fd, EPOLLONESHOT, socket.Key);
    polled[count] = {socket.Fd, POLLIN, 0};
    owned[count++] = &socket;
  }
  size_t taken = count;
  int n = 0;
  auto until = std::chrono::steady_clock::now() + howLong;
  do {
    n = ::epoll_wait(Epoll, &e, 1, 0) == 1 && TakeReport(e.data.u64) ? 1 : 0;
    if (n == 0 && count > 0 && ::poll(polled.data(), count, 0) > 0) {
      for (taken = 0; polled[taken].revents == 0;) ++taken;
      e = {};
      e.data.u64 = owned[taken]->Key;
      n = 1;
    }
  } while (n == 0 && std::chrono::steady_clock::now() < until);
  // The taken one stays quiet, as a reported socket does, until its waiter arms it again.
  for (size_t i = 0; i < count; ++i)
    if (i != taken) Arm(*owned[i]);
  return n;
}

TReadySet::TReadySet() : F(std::make_unique<TState>()) {
  F->Epoll = ::epoll_create1(EPOLL_CLOEXEC);
  F->WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  F->AlarmFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (!Valid() || Control(F->Epoll, EPOLL_CTL_ADD, F->WakeFd, EPOLLIN, kWakeKey) != 0 ||
      Control(F->Epoll, EPOLL_CTL_ADD, F->AlarmFd, EPOLLIN | EPOLLONESHOT, kAlarmKey) != 0) {
    int error = errno;
    F = std::make_unique<TState>();
    F->Error = error;
  }
}

TReadySet::~TReadySet() = default;

bool TReadySet::Valid() const {
  return F->Epoll >= 0 && F->WakeFd >= 0 && F->AlarmFd >= 0;
}

int TReadySet::Error() const {
  return F->Error;
}

TSocketResult TReadySet::Add(const TSocket& socket, uint64_t key) {
  return {Control(F->Epoll, EPOLL_CTL_ADD, socket.Handle(), EPOLLIN | EPOLLONESHOT, key)};
}

TSocketResult TReadySet::AddLookedAt(const TSocket& socket, uint64_t key) {
  std::lock_guard lock(F->AddLock);
  size_t count = F->LookedAtCount.load();
  if (count == kMaxLookedAt) return Add(socket, key);
  TState::TLookedAt& added = F->LookedAt[count];
  added.Key = key;
  added.Armed = true;
  added.Fd = socket.Handle();
  TSocketResult r = Add(socket, key);
  if (r.Ok()) F->LookedAtCount.store(count + 1, std::memory_order_release);
  return r;
}

TSocketResult TReadySet::Rearm(const TSocket& socket, uint64_t key) {
  if (TState::TLookedAt* lookedAt = F->FindLookedAt(socket.Handle())) return {F->Arm(*lookedAt)};
  return {Control(F->Epoll, EPOLL_CTL_MOD, socket.Handle(), EPOLLIN | EPOLLONESHOT, key)};
}

void TReadySet::Remove(const TSocket& socket) {
  epoll_event unused{};
  ::epoll_ctl(F->Epoll, EPOLL_CTL_DEL, socket.Handle(), &unused);
}

void TReadySet::SetAlarm(int ms) {
  itimerspec when{};
  if (ms >= 0) {
    // Zero would disarm the timer: the earliest it can ring is a nanosecond from now.
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = long(ms % 1000) * 1000000L + (ms == 0 ? 1 : 0);
  }
  ::timerfd_settime(F->AlarmFd, 0, &when, nullptr);
  if (ms >= 0) Control(F->Epoll, EPOLL_CTL_MOD, F->AlarmFd, EPOLLIN | EPOLLONESHOT, kAlarmKey);
}

TReadySet::TEvent TReadySet::Wait(uint64_t& key, std::chrono::microseconds lookFirst) {
  for (;;) {
    epoll_event e{};
    int n = 0;
    bool looked = false;
    if (lookFirst.count() > 0 && !F->Looking.exchange(true, std::memory_order_acquire)) {
      n = F->Look(e, lookFirst);
      looked = n == 1;
      F->Looking.store(false, std::memory_order_release);
      lookFirst = {};
    }
    if (n == 0) n = ::epoll_wait(F->Epoll, &e, 1, -1);
    if (n < 0 && errno != EINTR)
      return TEvent::eWoken;  // the set itself failed: nothing to wait for
    if (n <= 0) continue;
    if (e.data.u64 == kWakeKey || F->Woken) return TEvent::eWoken;
    if (e.data.u64 == kAlarmKey) {
      uint64_t expirations = 0;
      // Nothing to read means the alarm was set anew after it rang: it has not rung yet.
      if (::read(F->AlarmFd, &expirations, sizeof expirations) != sizeof expirations) {
        Control(F->Epoll, EPOLL_CTL_MOD, F->AlarmFd, EPOLLIN | EPOLLONESHOT, kAlarmKey);
        continue;
      }
      return TEvent::eAlarm;
    }
    if (!looked && !F->TakeReport(e.data.u64)) continue;
    key = e.data.u64;
    return TEvent::eReady;
  }
}

void TReadySet::Wake() {
  F->Woken = true;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(F->WakeFd, &one, sizeof one);
}

}  // namespace quillara::platform
