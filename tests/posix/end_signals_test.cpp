// SIGINT, SIGTERM and SIGHUP become requests to end instead of killing the
// process; a signal the program was started to ignore stays ignored.
#include "posix/end_signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>

#include <csignal>

namespace velm {
namespace {

bool Blocked(int signal) {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(EndSignals, EachEndingSignalIsTakenAsARequestToEnd) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    EndSignals signals;
    EXPECT_FALSE(signals.Pending());
    EXPECT_FALSE(signals.Arrived());
    std::raise(signal);  // would end the test program if it were not blocked
    EXPECT_TRUE(signals.Pending());
    EXPECT_TRUE(signals.Arrived());
    EXPECT_FALSE(signals.Pending());
    EXPECT_TRUE(signals.Arrived());  // stays arrived
  }
}

// velm-record's set: every signal whose default would end the process and
// that can come from outside, each taken as a request and named.
TEST(EndSignals, EveryTerminatingSignalCanBeTakenAndNamed) {
  const std::pair<int, const char*> cases[] = {
      {SIGQUIT, "QUIT"}, {SIGUSR1, "USR1"},     {SIGALRM, "ALRM"},         {SIGXFSZ, "XFSZ"},
      {SIGPWR, "PWR"},   {SIGRTMIN, "RTMIN+0"}, {SIGRTMIN + 2, "RTMIN+2"},
  };
  for (const auto& [signal, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SignalName(signal), name);
    EndSignals signals(TerminatingSignals());
    std::raise(signal);  // would end the test program if it were not blocked
    EXPECT_TRUE(signals.Pending());
    EXPECT_EQ(signals.Take(), signal);
  }
  // Faults are not among them: blocking one would not stop a real fault.
  EndSignals signals(TerminatingSignals());
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    EXPECT_FALSE(Blocked(fault)) << fault;
  // The default set is the three requests only.
  EndSignals requests;
  EXPECT_TRUE(Blocked(SIGTERM));
}

// The platform's wait sleeps on this descriptor, so it must wake for a
// pending signal and only then.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(EndSignals, TheDescriptorIsReadableWhileASignalIsPending) {
  EndSignals signals;
  ASSERT_GE(signals.fd(), 0);
  EXPECT_FALSE(Readable(signals.fd()));
  std::raise(SIGTERM);
  EXPECT_TRUE(Readable(signals.fd()));
  EXPECT_TRUE(signals.Arrived());
  EXPECT_FALSE(Readable(signals.fd()));
}

TEST(EndSignals, TheSignalMaskIsRestoredAfterwards) {
  ASSERT_FALSE(Blocked(SIGHUP));
  {
    EndSignals signals;
    EXPECT_TRUE(Blocked(SIGHUP));
    EXPECT_TRUE(Blocked(SIGTERM));
    std::raise(SIGTERM);  // left pending: taken on the way out, not delivered
  }
  EXPECT_FALSE(Blocked(SIGHUP));
  EXPECT_FALSE(Blocked(SIGTERM));
}

TEST(EndSignals, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
  {
    EndSignals signals;  // as under nohup
    EXPECT_FALSE(Blocked(SIGHUP));
    std::raise(SIGHUP);
    EXPECT_FALSE(signals.Pending());
    EXPECT_FALSE(signals.Arrived());
  }
  sigaction(SIGHUP, &previous, nullptr);
}

}  // namespace
}  // namespace velm
