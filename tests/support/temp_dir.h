// A scoped temporary directory for any test: made fresh under $TMPDIR (or
// the system's temporary directory), removed with everything in it when
// the object goes, unless VOQL_KEEP_TEMP is set (to look at a failure).
//
// A death test's child process ends with _exit and never removes what it
// made; so a directory made in a child process (found by the environment
// the test process passes down) is made in a "<parent>.children" directory
// beside the parent's, and goes with it.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "voql-test") {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string owner = std::to_string(::getpid()) + ":";
    const char* parent = std::getenv(ParentVariable);
    if (parent != nullptr && std::string_view(parent).substr(0, owner.size()) != owner) {
      const std::string_view parentPath = std::string_view(parent).substr(std::string_view(parent).find(':') + 1);
      std::error_code failed;
      std::filesystem::create_directories(childrenOf(parentPath), failed);
      if (!failed) base = childrenOf(parentPath);
    }
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
    if (parent == nullptr) {
      ::setenv(ParentVariable, (owner + path_.string()).c_str(), 1);
      ownsVariable_ = true;
    }
  }
  ~TempDir() {
    if (ownsVariable_) ::unsetenv(ParentVariable);
    if (std::getenv("VOQL_KEEP_TEMP") != nullptr) return;
    std::error_code ignored;
    // Make read-only directories made by a test removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::remove_all(childrenOf(path_.string()), ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  static constexpr const char* ParentVariable = "VOQL_TEST_TEMP_PARENT";
  static std::filesystem::path childrenOf(std::string_view path) { return std::string(path) + ".children"; }
  std::filesystem::path path_;
  bool ownsVariable_ = false;
};
