#include "stream/io/companion_path.hpp"

namespace tamsil {

namespace {

using platform::PathSyntax;

bool is_separator(char c, PathSyntax syntax) {
  return c == '/' || (syntax == PathSyntax::Windows && c == '\\');
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the path's root prefix that is no folder name: a drive
// ("C:") or a share ("\\server\share", with the separator after it) on
// Windows, nothing on POSIX systems.
size_t root_length(std::string_view path, PathSyntax syntax) {
  if (syntax != PathSyntax::Windows) return 0;
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return 2;
  if (path.size() < 2 || !is_separator(path[0], syntax) || !is_separator(path[1], syntax)) {
    return 0;
  }
  // "\\server\share\": two names after the leading pair of separators.
  size_t at = 2;
  for (int names = 0; names < 2; ++names) {
    while (at < path.size() && !is_separator(path[at], syntax)) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

}  // namespace

std::string companion_path(std::string_view path, PathSyntax syntax) {
  const size_t root = root_length(path, syntax);
  size_t end = path.size();
  while (end > root && is_separator(path[end - 1], syntax)) --end;
  // A path of separators only keeps them all: its file name is empty.
  if (end == root) end = path.size();
  size_t name_start = end;
  while (name_start > root && !is_separator(path[name_start - 1], syntax)) --name_start;
  const std::string_view name = path.substr(name_start, end - name_start);
  const size_t dot = name.rfind('.');
  const size_t stem = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  std::string out(path.substr(0, name_start + stem));
  out += ".x";
  return out;
}

}  // namespace tamsil
