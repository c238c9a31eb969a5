#include "platform/os_status.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tamsil::platform {
namespace {

using K = OsErrorKind;

// Every kind the layers above decide by.
constexpr K kKinds[] = {
    K::WouldBlock,
    K::Interrupted,
    K::InProgress,
    K::InvalidArgument,
    K::BadHandle,
    K::NotFound,
    K::NotADirectory,
    K::IsADirectory,
    K::AccessDenied,
    K::NoSpace,
    K::IoFailure,
    K::Refused,
    K::Reset,
    K::Aborted,
    K::Closed,
    K::NotConnected,
    K::TimedOut,
    K::HostUnreachable,
    K::NetworkUnreachable,
    K::NetworkDown,
    K::HostDown,
    K::ProtocolFailure,
    K::AddressInUse,
    K::AddressUnavailable,
    K::FamilyUnsupported,
    K::Other,
};

// Each kind has a code of this OS that reads back as the same kind, so what
// the library reports in place of the OS is what the OS would report.
TEST(OsStatusTest, EveryKindHasACodeThatReadsBackAsIt) {
  for (K kind : kKinds) {
    const OsStatus status = OsStatus::of(kind);
    EXPECT_FALSE(status.ok()) << static_cast<int>(kind);
    EXPECT_EQ(status.kind(), kind);
    EXPECT_GT(status.code(), 0) << static_cast<int>(kind);
    EXPECT_EQ(OsStatus::from_code(status.code()).kind(), kind) << status.code();
  }
}

TEST(OsStatusTest, SuccessAndUnknownCodes) {
  EXPECT_TRUE(OsStatus().ok());
  EXPECT_TRUE(OsStatus::from_code(0).ok());
  EXPECT_TRUE(OsStatus::of(K::None).ok());
  const OsStatus unknown = OsStatus::from_code(987654);
  EXPECT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.kind(), K::Other);
  EXPECT_EQ(unknown.code(), 987654);
}

// The error is one Os link: the OS's own text, then the code.
TEST(OsStatusTest, ErrorCarriesTheKindAndTheOsText) {
  for (K kind : kKinds) {
    const OsStatus status = OsStatus::of(kind);
    const Error error = status.error();
    EXPECT_EQ(error.kind(), ErrorKind::Os);
    EXPECT_EQ(error.os_kind(), kind);
    EXPECT_EQ(error.cause_count(), 0u);
    const std::string suffix = " (os error " + std::to_string(status.code()) + ")";
    const std::string& text = error.message();
    ASSERT_GT(text.size(), suffix.size()) << "the OS says something about " << status.code();
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(os_error(kind).message(), text);
  }
}

}  // namespace
}  // namespace tamsil::platform
