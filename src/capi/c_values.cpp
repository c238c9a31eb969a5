#include "capi/c_values.hpp"

#include <cstring>

#include "common/utf8.hpp"

namespace tamsil::capi {

Result<std::string_view> c_string(const char* text) {
  if (text == nullptr) return Error::message(std::string(kInvalidStringMessage));
  std::string_view view(text, std::strlen(text));
  if (!is_valid_utf8(view)) return Error::message(std::string(kInvalidStringMessage));
  return view;
}

}  // namespace tamsil::capi
