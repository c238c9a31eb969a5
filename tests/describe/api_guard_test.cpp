// api_guard as the shared library exports it, against the description built
// here. The library is loaded at run time so that this test, linked with the
// describe subsystem itself, calls the exported symbol.
#include <gtest/gtest.h>

#include "describe/api_description.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace tamsil::describe {
namespace {

TEST(ApiGuardTest, TheExportIsTheHashOfTheDescription) {
  void* library = tamsil_test::open_library(TAMSIL_SHARED_LIBRARY);
  ASSERT_NE(library, nullptr) << tamsil_test::library_error();
  using Guard = ::GuardValue (*)();
  const auto guard = reinterpret_cast<Guard>(tamsil_test::library_symbol(library, "api_guard"));
  ASSERT_NE(guard, nullptr) << tamsil_test::library_error();

  const uint64_t expected = api_description().hash();
  EXPECT_EQ(guard(), expected);
  EXPECT_EQ(guard(), expected);
  tamsil_test::close_library(library);
}

}  // namespace
}  // namespace tamsil::describe
