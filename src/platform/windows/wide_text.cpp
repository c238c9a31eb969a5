/*
 * Converts between UTF-8 and UTF-16, measuring with a first call and filling with a second; paths
 * going in are checked strictly, while text coming out falls back to an empty string.
 */
#include "platform/windows/wide_text.hpp"

#include <windows.h>

#include <climits>

namespace tamsil::platform {

OsStatus wide_path(std::string_view path, std::wstring* out) {
  out->clear();
  // A zero inside would end the path early wherever it is passed on as a C string.
  if (path.find('\0') != std::string_view::npos) return OsStatus::from_code(ERROR_INVALID_NAME);
  // MultiByteToWideChar() treats a length of 0 as an error, so an empty path is answered here.
  if (path.empty()) return OsStatus();
  if (path.size() > static_cast<size_t>(INT_MAX)) return OsStatus::from_code(ERROR_INVALID_NAME);
  const int length = static_cast<int>(path.size());
  const int wide =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (wide <= 0) return OsStatus::from_code(static_cast<int>(GetLastError()));
  out->resize(static_cast<size_t>(wide));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, out->data(), wide) !=
      wide) {
    return OsStatus::from_code(static_cast<int>(GetLastError()));
  }
  return OsStatus();
}

std::string narrow_text(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const int length = static_cast<int>(text.size());
  const int narrow =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return std::string();
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), narrow, nullptr, nullptr);
  return out;
}

}  // namespace tamsil::platform
