// Error values of the library: a message with an ordered chain of causes.
//
// An Error is what every fallible internal operation returns (inside a
// Result<T>); only the C frame turns it into a code and a log line. The first
// link of the chain is the error's own message, the rest are its causes, the
// nearest first. Two marks can be asked of the whole chain:
//  - has_io_context(): some link is the "I/O error" marker that the stream
//    library puts in front of every failed I/O operation;
//  - is_unexpected_eof(): some link is an unexpected end of data, the one
//    I/O failure that means "no further complete record is available now".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsil {

enum class ErrorKind : unsigned char {
  Message,        // a plain message
  IoContext,      // the "I/O error" marker
  UnexpectedEof,  // the data ended before a read was satisfied
  Os,             // an operating-system error
};

// What an operating-system failure means to the library, the same on every
// operating system: the platform layer sorts each OS code into one of these,
// and the layers above decide by the kind alone (never by an OS code).
enum class OsErrorKind : unsigned char {
  None,                // not an operating-system failure
  WouldBlock,          // a non-blocking operation could not proceed now
  Interrupted,         // a signal interrupted the call
  InProgress,          // a non-blocking connect goes on in the background
  InvalidArgument,     // including a path that no file can have
  BadHandle,           // the file or socket is not open
  NotFound,            // no such file or folder
  NotADirectory,       // a folder in the path is a file
  IsADirectory,        // a folder where a file was asked for
  AccessDenied,        // permission denied
  NoSpace,             // the disk is full
  IoFailure,           // the device reported a read or write error
  Refused,             // nothing accepts connections at the address
  Reset,               // the peer reset the connection
  Aborted,             // the connection was aborted on this side
  Closed,              // the connection is shut down: nothing more can be sent
  NotConnected,        // the socket's connect has not completed
  TimedOut,            // the connection timed out
  HostUnreachable,     // no route to the host
  NetworkUnreachable,  // no route to the network
  NetworkDown,         // the network, or this machine's link to it, is down
  HostDown,            // the host is down
  ProtocolFailure,     // a protocol error or an unsupported option of one
  AddressInUse,        // another socket is bound to the address
  AddressUnavailable,  // the address is not one of this machine's
  FamilyUnsupported,   // the address family (IPv4, IPv6) is not available
  Other,               // any other failure: its text says what happened
};

struct ErrorLink {
  ErrorKind kind;
  OsErrorKind os_kind;  // the failure's kind for Os links, None otherwise
  std::string message;
};

class [[nodiscard]] Error {
 public:
  // A plain error with one message and no cause.
  static Error message(std::string text);
  // An operating-system error of `kind` with the OS's own description of it
  // (the platform layer makes these, see platform/os_status.hpp).
  static Error os(OsErrorKind kind, std::string text);
  // The I/O failure "unexpected end of file".
  static Error unexpected_eof();
  // `cause` behind the "I/O error" marker.
  static Error io(Error cause);

  // Puts `text` in front: the current chain becomes its causes.
  [[nodiscard]] Error context(std::string text) &&;
  [[nodiscard]] Error context(std::string text) const&;

  const std::string& message() const { return links_.front().message; }
  ErrorKind kind() const { return links_.front().kind; }
  // The kind of the error's own link when it is an OS error, None otherwise.
  OsErrorKind os_kind() const { return links_.front().os_kind; }
  // Every link, the error itself first.
  const std::vector<ErrorLink>& chain() const { return links_; }
  size_t cause_count() const { return links_.size() - 1; }
  const ErrorLink& cause(size_t i) const { return links_.at(i + 1); }

  bool has_io_context() const { return any(ErrorKind::IoContext); }
  bool is_unexpected_eof() const { return any(ErrorKind::UnexpectedEof); }

  // The text of the C frame's log lines: the message, then "\n\nCaused by:"
  // and the causes (one cause indented by four spaces; several numbered in a
  // field of five characters with continuation lines indented by seven).
  std::string render() const;

 private:
  explicit Error(ErrorLink link) { links_.push_back(std::move(link)); }
  bool any(ErrorKind kind) const;

  std::vector<ErrorLink> links_;
};

inline constexpr std::string_view kIoErrorMessage = "I/O error";
inline constexpr std::string_view kUnexpectedEofMessage = "unexpected end of file";

}  // namespace tamsil
