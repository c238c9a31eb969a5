/*
 * Scans the constant table row by row; returned pointers stay valid throughout the program.
 */
#include "core/channel_table.hpp"

namespace tamsil {

const Channel* find_channel(std::string_view cls, std::string_view prop) {
  for (const Channel& c : kChannels) {
    if (c.cls == cls && c.prop == prop) return &c;
  }
  return nullptr;
}

}  // namespace tamsil
