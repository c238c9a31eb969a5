/*
 * Builds the chain of links behind an Error and turns it into text. The factories start a chain of
 * one link, while io() and context() put a new link in front and move the old ones behind it.
 * render() reads the front link unchecked, relying on that first link.
 */
#include "common/error.hpp"

#include <string>

namespace tamsil {

Error Error::message(std::string text) {
  return Error(ErrorLink{ErrorKind::Message, OsErrorKind::None, std::move(text)});
}

Error Error::os(OsErrorKind kind, std::string text) {
  return Error(ErrorLink{ErrorKind::Os, kind, std::move(text)});
}

Error Error::unexpected_eof() {
  return Error(
      ErrorLink{ErrorKind::UnexpectedEof, OsErrorKind::None, std::string(kUnexpectedEofMessage)});
}

Error Error::io(Error cause) {
  Error error(ErrorLink{ErrorKind::IoContext, OsErrorKind::None, std::string(kIoErrorMessage)});
  for (auto& link : cause.links_) error.links_.push_back(std::move(link));
  return error;
}

Error Error::context(std::string text) && {
  Error error(ErrorLink{ErrorKind::Message, OsErrorKind::None, std::move(text)});
  for (auto& link : links_) error.links_.push_back(std::move(link));
  return error;
}

Error Error::context(std::string text) const& {
  Error copy = *this;
  // The move selects the && overload, which takes the copy's links; without it this overload would
  // call itself endlessly.
  return std::move(copy).context(std::move(text));
}

bool Error::any(ErrorKind kind) const {
  for (const auto& link : links_) {
    if (link.kind == kind) return true;
  }
  return false;
}

namespace {

// Appends `text`, putting `first` before its first line and `rest` before
// every later line.
void append_indented(std::string& out, std::string_view text, std::string_view first,
                     std::string_view rest) {
  out += first;
  for (char c : text) {
    out += c;
    if (c == '\n') out += rest;
  }
}

}  // namespace

std::string Error::render() const {
  std::string out = links_.front().message;
  if (links_.size() == 1) return out;
  out += "\n\nCaused by:";
  if (links_.size() == 2) {
    out += '\n';
    append_indented(out, links_[1].message, "    ", "    ");
    return out;
  }
  for (size_t i = 1; i < links_.size(); ++i) {
    std::string index = std::to_string(i - 1);
    // Right-aligns the index in five characters: index 0 gets four spaces and index 12 three, so
    // with ": " the text starts at column seven, where continuation lines also start.
    std::string prefix(index.size() < 5 ? 5 - index.size() : 0, ' ');
    prefix += index;
    prefix += ": ";
    out += '\n';
    append_indented(out, links_[i].message, prefix, "       ");
  }
  return out;
}

}  // namespace tamsil
