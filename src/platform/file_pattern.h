// Several files named by one path pattern: a LOGFILE value such as
// "/var/log/binkd/binkd*" names the log and its rotated copies.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Whether the path is a pattern: it holds '*', '?' or '['. A literal
// one of these in a file name is written as a one-character set ("[*]").
constexpr bool isFilePattern(std::string_view path) { return path.find_first_of("*?[") != std::string_view::npos; }

// The regular files (symbolic links followed) that the pattern names, as
// glob(3) expands its host form (hostPath: every backslash a '/', so
// glob's backslash escape never applies): no tilde or brace expansion, a
// name's leading dot matched only by a dot in the pattern, an unreadable
// directory matching nothing. Each as glob(3) returns it, in the order
// of modification (a link's is its target's), oldest first, equal times
// by the path's bytes; a file met again under another name (the same
// device and inode) only under its first. Empty when nothing matches.
std::vector<std::string> matchingFiles(std::string_view pattern);
