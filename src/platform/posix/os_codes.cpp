/*
 * Supplies the POSIX code table and text lookup on which OsStatus builds from_code(), of() and
 * error().
 */
#include "platform/os_codes.hpp"

#include <cerrno>
#include <cstring>

namespace tamsil::platform {

namespace {

using K = OsErrorKind;

// Order matters within a kind: OsStatus::of() takes the first entry, so InvalidArgument gives
// EINVAL, not ENAMETOOLONG. EWOULDBLOCK has a row only where it differs from EAGAIN, since a
// second row with an equal code would never be reached. The EMFILE row changes nothing for
// from_code(), which gives unlisted codes Other as well, but it lets of(Other) find a code instead
// of falling back to -1.
constexpr OsCode kCodes[] = {
    {EAGAIN, K::WouldBlock},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, K::WouldBlock},
#endif
    {EINTR, K::Interrupted},
    {EINPROGRESS, K::InProgress},
    {EALREADY, K::InProgress},
    {EINVAL, K::InvalidArgument},
    {ENAMETOOLONG, K::InvalidArgument},
    {EBADF, K::BadHandle},
    {ENOENT, K::NotFound},
    {ENOTDIR, K::NotADirectory},
    {EISDIR, K::IsADirectory},
    {EACCES, K::AccessDenied},
    {EPERM, K::AccessDenied},
    {ENOSPC, K::NoSpace},
    {EDQUOT, K::NoSpace},
    {EIO, K::IoFailure},
    {ECONNREFUSED, K::Refused},
    {ECONNRESET, K::Reset},
    {ECONNABORTED, K::Aborted},
    {EPIPE, K::Closed},
    {ESHUTDOWN, K::Closed},
    {ENOTCONN, K::NotConnected},
    {ETIMEDOUT, K::TimedOut},
    {EHOSTUNREACH, K::HostUnreachable},
    {ENETUNREACH, K::NetworkUnreachable},
    {ENETDOWN, K::NetworkDown},
    {ENONET, K::NetworkDown},
    {EHOSTDOWN, K::HostDown},
    {EPROTO, K::ProtocolFailure},
    {ENOPROTOOPT, K::ProtocolFailure},
    {EOPNOTSUPP, K::ProtocolFailure},
    {EADDRINUSE, K::AddressInUse},
    {EADDRNOTAVAIL, K::AddressUnavailable},
    {EAFNOSUPPORT, K::FamilyUnsupported},
    {EMFILE, K::Other},
};

}  // namespace

std::span<const OsCode> os_codes() { return kCodes; }

std::string os_text(int code) {
  // strerror_r (GNU form) may return a static string or fill the buffer.
  char buffer[256];
  // Read the text through the returned pointer, as the buffer may stay unwritten. The return below
  // copies it into a string before the buffer goes.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? text : "Unknown error";
}

}  // namespace tamsil::platform
