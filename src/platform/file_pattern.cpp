/*
 * Expands a pattern into the regular files it names, each file once, oldest first. glob supplies
 * the names, stat the times and identities. Sorting comes before duplicates are dropped, so the
 * name that stays is the first in the sorted order.
 */
#include "platform/file_pattern.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

struct MatchedFile {
  std::string path;
  struct timespec modified {};
  dev_t device = 0;
  ino_t inode = 0;
};

bool modifiedBefore(const MatchedFile& a, const MatchedFile& b) {
  if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
  if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec < b.modified.tv_nsec;
  // std::string compares as unsigned bytes (char_traits<char>::lt).
  return a.path < b.path;
}

}  // namespace

std::vector<std::string> matchingFiles(std::string_view pattern) {
  if (namesNoHostFile(pattern)) return {};
  const std::string host = hostPath(pattern);
  glob_t found{};
  // No GLOB_PERIOD, GLOB_BRACE or GLOB_TILDE; the order is made below.
  const int result = ::glob(host.c_str(), GLOB_NOSORT, nullptr, &found);
  std::vector<MatchedFile> files;
  if (result == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat status {};
      // stat follows links, so a link to a regular file passes with its target's time and
      // identity; a name whose file is gone since the glob is skipped.
      if (::stat(found.gl_pathv[i], &status) != 0 || !S_ISREG(status.st_mode)) continue;
      files.push_back(MatchedFile{
          .path = found.gl_pathv[i], .modified = status.st_mtim, .device = status.st_dev, .inode = status.st_ino});
    }
  }
  ::globfree(&found);
  std::sort(files.begin(), files.end(), modifiedBefore);
  std::vector<std::string> paths;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (MatchedFile& file : files) {
    // The insert fails for a device and inode already seen: of two hard links a.log and b.log with
    // equal times, a.log sorts first and stays.
    if (seen.emplace(file.device, file.inode).second) paths.push_back(std::move(file.path));
  }
  return paths;
}
