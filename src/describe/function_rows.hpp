// Function rows: the description of an exported function as one constexpr row,
// and the builders that walk such rows into function and service descriptions.
//
// A row is made by TAMSIL_FUNCTION from the function's declaration in
// include/tamsil.h: the name is the symbol's own, the parameter and result
// types are those of its declared type (described by type_description), so a
// row cannot disagree with the header. The row adds what the header does not
// carry: the parameter names (one per parameter, checked at compile time) and
// the documentation lines, given one by one.
//
//   inline constexpr std::string_view kFlushDoc[] = {" Writes all outstanding data."};
//   constexpr FunctionRow kFlush = TAMSIL_FUNCTION(world_writer_flush, kFlushDoc, "context");
//
// A function whose description differs from its C type (api_guard returns the
// GuardValue pattern, not a plain u64) is written with function_row and the
// described type spelled out. Every builder returns new descriptions that the
// caller owns.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "describe/function_description.hpp"
#include "describe/rows.hpp"
#include "describe/service_description.hpp"

namespace tamsil::describe {

inline constexpr size_t kMaxParameters = 8;

using DocLineList = std::span<const std::string_view>;
using SignatureBuilder = Signature (*)(std::span<const std::string_view> names);

struct FunctionRow {
  std::string_view name;
  SignatureBuilder signature;
  DocLineList doc;
  std::array<std::string_view, kMaxParameters> parameter_names;
  size_t parameter_count;
};

namespace detail {

template <class F>
struct FunctionType;

template <class R, class... A>
struct FunctionType<R(A...)> {
  static constexpr size_t kArity = sizeof...(A);
  static Signature signature(std::span<const std::string_view> names) {
    const Builder params[] = {&type_description<A>..., nullptr};
    return build_signature(names, std::span(params, kArity), &type_description<R>);
  }
};

template <class R, class... A>
struct FunctionType<R(A...) noexcept> : FunctionType<R(A...)> {};

}  // namespace detail

// The row of a function described as the function type F.
template <class F, class... Names>
constexpr FunctionRow function_row(std::string_view name, DocLineList doc, Names... names) {
  static_assert(sizeof...(Names) == detail::FunctionType<F>::kArity,
                "a function row names each parameter of the function, no more");
  static_assert(sizeof...(Names) <= kMaxParameters);
  return FunctionRow{name, &detail::FunctionType<F>::signature, doc,
                     std::array<std::string_view, kMaxParameters>{std::string_view(names)...},
                     sizeof...(Names)};
}

// A function in the order of the rule: parameters, documentation lines,
// result, namespace "" and the symbol's name.
FunctionDescription build_function(const FunctionRow& row);
std::vector<FunctionDescription> build_functions(std::span<const FunctionRow> rows);

// A service: its methods, then its constructors, then its destructor are
// built, grouped by ServiceDescription::make and checked by validate.
ServiceDescription build_service(std::span<const FunctionRow> constructors,
                                 const FunctionRow& destructor,
                                 std::span<const FunctionRow> methods);

}  // namespace tamsil::describe

// The row of the function `fn` of the header, with its documentation lines and
// one name per parameter.
#define TAMSIL_FUNCTION(fn, doc, ...) \
  ::tamsil::describe::function_row<decltype(::fn)>(#fn, doc __VA_OPT__(, ) __VA_ARGS__)
