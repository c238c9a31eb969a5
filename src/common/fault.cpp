/*
 * Turns a failed TAMSIL_CHECK into a thrown InternalFault with its message.
 */
#include "common/fault.hpp"

namespace tamsil {

void internal_fault(std::string message) { throw InternalFault(std::move(message)); }

}  // namespace tamsil
