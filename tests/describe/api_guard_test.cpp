// api_guard as the shared library exports it, against the description built
// here. The library is loaded at run time so that this test, linked with the
// describe subsystem itself, calls the exported symbol.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "describe/api_description.hpp"
#include "tamsil.h"

namespace tamsil::describe {
namespace {

TEST(ApiGuardTest, TheExportIsTheHashOfTheDescription) {
  void* library = dlopen(TAMSIL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Guard = ::GuardValue (*)();
  const auto guard = reinterpret_cast<Guard>(dlsym(library, "api_guard"));
  ASSERT_NE(guard, nullptr) << dlerror();

  const uint64_t expected = api_description().hash();
  EXPECT_EQ(guard(), expected);
  EXPECT_EQ(guard(), expected);
  dlclose(library);
}

}  // namespace
}  // namespace tamsil::describe
