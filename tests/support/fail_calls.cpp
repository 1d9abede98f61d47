// Runs a program with one kind of system call failing the way a disk fails
// it, for the end-to-end tests: `voql_fail_calls write ENOSPC program args`
// makes every write to a file fail with ENOSPC (a full disk), `fsync EIO`
// every flush. Writes to the console (descriptors 1 and 2) are spared, so it
// still shows what the program says about it; any other descriptor is a
// file (the end-to-end runs close standard input, so a file can get 0).
// A flush fails on every descriptor, 1 and 2 included: the program never
// flushes its console, so a flush of 1 or 2 is of a file that took that
// number in a run started with it closed. A seccomp filter does it: the
// program runs unchanged, under faketime and the sanitizers too.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t NativeArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NativeArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture known for this machine"
#endif

struct Named {
  const char* name;
  int value;
};
constexpr Named Calls[] = {{"write", __NR_write}, {"fsync", __NR_fsync}};
constexpr Named Errors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}};

int lookUp(const Named* table, std::size_t size, const char* name) {
  for (std::size_t i = 0; i < size; ++i) {
    if (std::strcmp(table[i].name, name) == 0) return table[i].value;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int call = argc > 3 ? lookUp(Calls, std::size(Calls), argv[1]) : -1;
  const int error = argc > 3 ? lookUp(Errors, std::size(Errors), argv[2]) : -1;
  if (call < 0 || error < 0) {
    std::fprintf(stderr, "usage: voql_fail_calls write|fsync ENOSPC|EIO|EDQUOT program [args]\n");
    return 125;
  }
  // The descriptor is the call's first argument; its low 32 bits are the
  // first word on these little-endian machines. A failing flush skips the
  // two instructions that spare the console.
  const std::uint8_t console = call == __NR_write ? 0 : 2;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NativeArchitecture, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JA, console, 0, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = static_cast<unsigned short>(std::size(filter)), .filter = filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("voql_fail_calls: seccomp");
    return 125;
  }
  ::execvp(argv[3], argv + 3);
  std::perror("voql_fail_calls: exec");
  return 127;
}
