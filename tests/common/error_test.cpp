/*
 * Builds chains of errors and compares their rendered text, then passes such errors through
 * functions returning Result and Status. Each context() call puts a new message on the outside, so
 * the last one added becomes the headline and the earlier ones its causes, down to the root. The
 * queries for I/O and end-of-file marks search that whole chain, while os_kind() answers for the
 * outermost error. The small helper functions exist to run the TRY macros, which return early on
 * failure.
 */
#include "common/error.hpp"

#include <gtest/gtest.h>

#include "common/result.hpp"

namespace tamsil {
namespace {

TEST(ErrorRender, NoCauseIsTheMessageAlone) {
  EXPECT_EQ(Error::message("Recording corrupt").render(), "Recording corrupt");
}

TEST(ErrorRender, OneCauseIsIndentedByFourSpaces) {
  Error e = Error::message("first line\nsecond line").context("top");
  EXPECT_EQ(e.render(), "top\n\nCaused by:\n    first line\n    second line");
}

TEST(ErrorRender, SeveralCausesAreNumberedInAFieldOfFive) {
  Error e = Error::message("root\nmore").context("middle").context("top");
  // Numbering starts at 0 with the first cause below the headline. The index fills five columns
  // and ": " two more, so the continuation line "more" is indented by seven spaces.
  EXPECT_EQ(e.render(),
            "top\n\nCaused by:\n"
            "    0: middle\n"
            "    1: root\n"
            "       more");
}

TEST(ErrorRender, TwoDigitIndicesStayRightAligned) {
  Error e = Error::message("c11");
  // Counts down because each context goes outside the previous one: c0 is added last and becomes
  // cause 0, so every cN is printed beside its own index N.
  for (int i = 10; i >= 0; --i) e = std::move(e).context("c" + std::to_string(i));
  e = std::move(e).context("top");
  const std::string text = e.render();
  EXPECT_NE(text.find("\n    9: c9\n   10: c10\n   11: c11"), std::string::npos) << text;
}

TEST(ErrorRender, IoErrorReadsIoErrorThenItsCause) {
  Error e = Error::io(Error::unexpected_eof());
  EXPECT_EQ(e.render(), "I/O error\n\nCaused by:\n    unexpected end of file");
}

TEST(ErrorMarks, AreFoundAnywhereInTheChain) {
  Error plain = Error::message("Format wrong");
  EXPECT_FALSE(plain.has_io_context());
  EXPECT_FALSE(plain.is_unexpected_eof());

  Error os = Error::io(Error::os(OsErrorKind::IoFailure, "Input/output error (os error 5)"))
                 .context("while reading");
  EXPECT_TRUE(os.has_io_context());
  EXPECT_FALSE(os.is_unexpected_eof());
  // The headline "while reading" is not counted: cause 0 is the I/O error and cause 1 the OS error
  // under it.
  EXPECT_EQ(os.cause_count(), 2u);
  EXPECT_EQ(os.cause(0).message, "I/O error");
  EXPECT_EQ(os.cause(1).kind, ErrorKind::Os);
  EXPECT_EQ(os.cause(1).os_kind, OsErrorKind::IoFailure);
  EXPECT_EQ(os.os_kind(), OsErrorKind::None) << "the context is no OS error";

  Error eof = Error::io(Error::unexpected_eof()).context("outer").context("outermost");
  EXPECT_TRUE(eof.has_io_context());
  EXPECT_TRUE(eof.is_unexpected_eof());
}

Result<int> parse_positive(int v) {
  if (v <= 0) return Error::message("not positive");
  return v;
}

Result<int> doubled(int v) {
  // For -1 the macro returns the error from here, and the multiplication is not reached.
  int x = TAMSIL_TRY(parse_positive(v));
  return 2 * x;
}

Status checked(int v) {
  // Only success matters here, so the value is dropped; a failure is returned with the text as its
  // new headline.
  TAMSIL_TRY_CONTEXT(parse_positive(v), "while checking");
  return ok_status();
}

TEST(ResultTest, TryPassesValuesAndReturnsErrors) {
  Result<int> good = doubled(4);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 8);

  Result<int> bad = doubled(-1);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "not positive");

  Status status = checked(-3);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().render(), "while checking\n\nCaused by:\n    not positive");
  EXPECT_TRUE(checked(3).ok());
}

TEST(ResultTest, ValueOfAnErrorIsAnInternalFault) {
  // value() and error() are each valid in one state only, so callers must test ok() first.
  Result<int> bad = Error::message("x");
  EXPECT_THROW((void)bad.value(), InternalFault);
  Result<int> good = 1;
  EXPECT_THROW((void)good.error(), InternalFault);
}

}  // namespace
}  // namespace tamsil
