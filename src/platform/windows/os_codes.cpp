/*
 * Supplies the Windows side of error reporting: a table that sorts native codes into the library's
 * own error kinds, and the system's message for a code as UTF-8. Several codes may share one kind,
 * so the kind alone does not tell which code was met. The text lookup does not consult the table,
 * so a code without an entry can still have a message.
 */
#include "platform/os_codes.hpp"

#include <winsock2.h>
// windows.h after winsock2.h, which it would otherwise replace by winsock 1.
#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace tamsil::platform {

namespace {

using K = OsErrorKind;

// ERROR_DIRECTORY_NOT_SUPPORTED ("An operation is not supported on a
// directory."), which mingw-w64's headers do not name.
constexpr int kDirectoryNotSupported = 336;

// Win32 error codes (GetLastError) and Windows Sockets ones
// (WSAGetLastError) do not overlap, so one table holds both.
constexpr OsCode kCodes[] = {
    {WSAEWOULDBLOCK, K::WouldBlock},
    {WSAEINTR, K::Interrupted},
    {WSAEINPROGRESS, K::InProgress},
    {WSAEALREADY, K::InProgress},
    {ERROR_INVALID_PARAMETER, K::InvalidArgument},
    {ERROR_INVALID_NAME, K::InvalidArgument},
    {ERROR_NO_UNICODE_TRANSLATION, K::InvalidArgument},
    {ERROR_BAD_PATHNAME, K::InvalidArgument},
    {ERROR_FILENAME_EXCED_RANGE, K::InvalidArgument},
    {WSAEINVAL, K::InvalidArgument},
    {ERROR_INVALID_HANDLE, K::BadHandle},
    {WSAENOTSOCK, K::BadHandle},
    {WSAEBADF, K::BadHandle},
    {ERROR_FILE_NOT_FOUND, K::NotFound},
    {ERROR_PATH_NOT_FOUND, K::NotFound},
    {ERROR_INVALID_DRIVE, K::NotFound},
    {ERROR_BAD_NETPATH, K::NotFound},
    {ERROR_DIRECTORY, K::NotADirectory},
    {kDirectoryNotSupported, K::IsADirectory},
    {ERROR_ACCESS_DENIED, K::AccessDenied},
    {ERROR_SHARING_VIOLATION, K::AccessDenied},
    {ERROR_LOCK_VIOLATION, K::AccessDenied},
    {WSAEACCES, K::AccessDenied},
    {ERROR_DISK_FULL, K::NoSpace},
    {ERROR_HANDLE_DISK_FULL, K::NoSpace},
    {ERROR_IO_DEVICE, K::IoFailure},
    {ERROR_WRITE_FAULT, K::IoFailure},
    {ERROR_READ_FAULT, K::IoFailure},
    {ERROR_CRC, K::IoFailure},
    {WSAECONNREFUSED, K::Refused},
    {WSAECONNRESET, K::Reset},
    {WSAENETRESET, K::Reset},
    {WSAECONNABORTED, K::Aborted},
    {WSAESHUTDOWN, K::Closed},
    {ERROR_BROKEN_PIPE, K::Closed},
    {WSAENOTCONN, K::NotConnected},
    {WSAETIMEDOUT, K::TimedOut},
    {WSAEHOSTUNREACH, K::HostUnreachable},
    {WSAENETUNREACH, K::NetworkUnreachable},
    {WSAENETDOWN, K::NetworkDown},
    {WSAEHOSTDOWN, K::HostDown},
    {WSAENOPROTOOPT, K::ProtocolFailure},
    {WSAEPROTONOSUPPORT, K::ProtocolFailure},
    {WSAEPROTOTYPE, K::ProtocolFailure},
    {WSAEOPNOTSUPP, K::ProtocolFailure},
    {WSAEADDRINUSE, K::AddressInUse},
    {WSAEADDRNOTAVAIL, K::AddressUnavailable},
    {WSAEAFNOSUPPORT, K::FamilyUnsupported},
    {ERROR_TOO_MANY_OPEN_FILES, K::Other},
};

}  // namespace

// The span views a constant with static storage, so it stays valid for the life of the process.
std::span<const OsCode> os_codes() { return kCodes; }

std::string os_text(int code) {
  wchar_t buffer[512];
  // IGNORE_INSERTS leaves placeholders such as %1 in the text; no arguments are passed to fill
  // them. The size counts characters, 512, not bytes. Language 0 lets Windows choose the language,
  // so the wording can differ between machines.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(code), 0, buffer,
                                      sizeof buffer / sizeof buffer[0], nullptr);
  // On failure `length` is 0, a message too long for the buffer included, so the uninitialised
  // buffer is not read.
  std::wstring_view text(buffer, length);
  // System messages end with a line break (and sometimes a space).
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    // "Access is denied.\r\n" loses its line break but keeps the full stop; breaks inside a
    // message stay.
    text.remove_suffix(1);
  }
  std::string out = narrow_text(text);
  // Covers both a code without a message and a failed conversion, so callers get some text either
  // way.
  return out.empty() ? "Unknown error" : out;
}

}  // namespace tamsil::platform
