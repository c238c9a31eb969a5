// The "I/O error" marker around a failed sink or source operation.
#pragma once

#include "common/result.hpp"

namespace tamsil {

// `result` unchanged on success; otherwise its error behind the "I/O error"
// marker.
template <class T>
Result<T> with_io_context(Result<T> result) {
  if (result.ok()) return result;
  return Error::io(std::move(result).error());
}

}  // namespace tamsil
