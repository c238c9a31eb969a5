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

struct ErrorLink {
  ErrorKind kind;
  int os_code;  // errno for Os links, 0 otherwise
  std::string message;
};

class [[nodiscard]] Error {
 public:
  // A plain error with one message and no cause.
  static Error message(std::string text);
  // An operating-system error for errno value `code`.
  static Error os(int code);
  // The I/O failure "unexpected end of file".
  static Error unexpected_eof();
  // `cause` behind the "I/O error" marker.
  static Error io(Error cause);
  // An operating-system error behind the "I/O error" marker.
  static Error io_os(int code) { return io(os(code)); }

  // Puts `text` in front: the current chain becomes its causes.
  [[nodiscard]] Error context(std::string text) &&;
  [[nodiscard]] Error context(std::string text) const&;

  const std::string& message() const { return links_.front().message; }
  ErrorKind kind() const { return links_.front().kind; }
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
