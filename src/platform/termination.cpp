// How the run meets signals, and the unfinished file a termination signal
// or a failed report must not leave behind.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/file_system_calls.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Host path of the unfinished file, empty when there is none. A plain
// buffer: the signal handler may only read memory and call unlink().
char unfinishedPath[PATH_MAX];
bool unfinishedRemovedOnIoError = false;

sigset_t terminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : TerminationSignals) sigaddset(&set, signal);
  return set;
}

// Async-signal-safe: unlink, signal and raise only. The raised signal is
// held until the handler returns, then ends the run with its default
// action, so the parent sees the status it expects (128 + signal).
void endOnTerminationSignal(int signal) {
  if (unfinishedPath[0] != '\0') ::unlink(unfinishedPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void installSignalHandlers() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = endOnTerminationSignal;
  // One handler at a time: a second signal must not unlink a name again.
  action.sa_mask = terminationSignalSet();
  for (const int signal : TerminationSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

TerminationHold holdTermination() {
  TerminationHold hold;
  const sigset_t set = terminationSignalSet();
  ::sigprocmask(SIG_BLOCK, &set, &hold.previous);
  return hold;
}

void releaseTermination(const TerminationHold& hold) { ::sigprocmask(SIG_SETMASK, &hold.previous, nullptr); }

void setUnfinishedFile(const std::string& hostPath, bool removedOnIoError) {
  // A name too long to keep cannot be removed; nor may an older one be.
  if (hostPath.size() >= sizeof unfinishedPath) {
    unfinishedPath[0] = '\0';
    return;
  }
  std::memcpy(unfinishedPath, hostPath.c_str(), hostPath.size() + 1);
  unfinishedRemovedOnIoError = removedOnIoError;
}

void forgetUnfinishedFile(const std::string& hostPath) {
  if (hostPath == unfinishedPath) unfinishedPath[0] = '\0';
}

void removeUnfinishedReplacement() {
  const TerminationHold hold = holdTermination();
  if (unfinishedPath[0] != '\0' && unfinishedRemovedOnIoError) {
    fileSystemCalls.unlink(unfinishedPath);
    unfinishedPath[0] = '\0';
  }
  releaseTermination(hold);
}
