#include "platform/file.hpp"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "platform/windows/wide_text.hpp"

namespace tamsil::platform {

namespace {

OsStatus last_error() { return OsStatus::from_code(static_cast<int>(GetLastError())); }

HANDLE native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Windows refuses to open a folder as a file with "access denied"; the
// library reports it as on every OS.
OsStatus open_failure(const std::wstring& path) {
  const OsStatus failure = last_error();
  if (failure.kind() != OsErrorKind::AccessDenied) return failure;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OsStatus::of(OsErrorKind::IsADirectory);
  }
  return failure;
}

// Opens `path` (UTF-8) with `access` and `disposition`, shared with every
// other reader and writer. Binary by nature: CreateFileW handles have no text
// mode.
OsStatus open_handle(std::string_view path, DWORD access, DWORD disposition, HANDLE* out) {
  std::wstring wide;
  if (OsStatus converted = wide_path(path, &wide); !converted.ok()) return converted;
  *out = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return *out == INVALID_HANDLE_VALUE ? open_failure(wide) : OsStatus();
}

// The most one ReadFile or WriteFile call is given.
constexpr size_t kMaxChunk = size_t{1} << 30;

DWORD chunk_of(size_t size) { return static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk); }

}  // namespace

OsStatus File::open_for_writing(std::string_view path, File* out) {
  HANDLE handle;
  if (OsStatus opened = open_handle(path, GENERIC_WRITE, CREATE_ALWAYS, &handle); !opened.ok()) {
    return opened;
  }
  File file(reinterpret_cast<intptr_t>(handle));
  // A pipe's writes wait for its reader; it is refused as for reading.
  if (GetFileType(handle) == FILE_TYPE_PIPE) return OsStatus::of(OsErrorKind::InvalidArgument);
  *out = std::move(file);
  return OsStatus();
}

OsStatus File::open_for_reading(std::string_view path, File* out) {
  HANDLE handle;
  if (OsStatus opened = open_handle(path, GENERIC_READ, OPEN_EXISTING, &handle); !opened.ok()) {
    return opened;
  }
  File file(reinterpret_cast<intptr_t>(handle));
  // A device (NUL, CON, a COM port) or a pipe is no regular file.
  if (GetFileType(handle) != FILE_TYPE_DISK) return OsStatus::of(OsErrorKind::InvalidArgument);
  *out = std::move(file);
  return OsStatus();
}

OsStatus File::read_some(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return OsStatus::of(OsErrorKind::BadHandle);
  if (size == 0) return OsStatus();
  DWORD got = 0;
  if (!ReadFile(native(handle_), data, chunk_of(size), &got, nullptr)) return last_error();
  *count = got;
  return OsStatus();
}

OsStatus File::seek(uint64_t offset) {
  if (!is_open()) return OsStatus::of(OsErrorKind::BadHandle);
  if (offset > static_cast<uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return OsStatus::of(OsErrorKind::InvalidArgument);
  }
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(native(handle_), distance, nullptr, FILE_BEGIN)) return last_error();
  return OsStatus();
}

OsStatus File::size(uint64_t* out) const {
  if (!is_open()) return OsStatus::of(OsErrorKind::BadHandle);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(native(handle_), &size)) return last_error();
  *out = static_cast<uint64_t>(size.QuadPart);
  return OsStatus();
}

OsStatus File::write_all(const uint8_t* data, size_t size) {
  if (!is_open()) return OsStatus::of(OsErrorKind::BadHandle);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(native(handle_), data, chunk_of(size), &written, nullptr)) return last_error();
    if (written == 0) return OsStatus::of(OsErrorKind::IoFailure);
    data += written;
    size -= written;
  }
  return OsStatus();
}

OsStatus File::close() {
  if (!is_open()) return OsStatus();
  const HANDLE handle = native(std::exchange(handle_, kNoHandle));
  return CloseHandle(handle) ? OsStatus() : last_error();
}

}  // namespace tamsil::platform
