#include "platform/path.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.hpp"

namespace tamsil::platform {

OsStatus stat_path(std::string_view path, PathStatus* out) {
  std::wstring wide;
  if (OsStatus converted = wide_path(path, &wide); !converted.ok()) return converted;
  // No access rights are needed to ask for a file's identity; the backup
  // flag lets folders open too. Links are followed, as opening would.
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return OsStatus::from_code(static_cast<int>(GetLastError()));
  }
  *out = PathStatus();
  OsStatus status;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
      out->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
      out->volume = info.dwVolumeSerialNumber;
      out->file_id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    } else {
      status = OsStatus::from_code(static_cast<int>(GetLastError()));
    }
  }
  CloseHandle(handle);
  return status;
}

}  // namespace tamsil::platform
