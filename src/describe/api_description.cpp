/*
 * Builds the inventory of the C interface from function and service descriptions. assemble_api()
 * flattens the services into one function list, and ApiDescription::build() walks the signatures
 * in it to find the types they reach, then reads the namespaces off the finished lists.
 * api_description() feeds this path with the library's own functions and services. The order of
 * the function list matters, because the guard hash runs over the function records in sequence.
 */
#include "describe/api_description.hpp"

#include <set>
#include <utility>

#include "describe/services.hpp"

namespace tamsil::describe {

namespace {

// Adds a type and everything it reaches to the set. The structures of the
// slice, mutable-slice and option patterns and the enumeration inside the
// error enumeration are not entries of their own; their members' types are
// collected all the same (the enumeration has none).
class TypeCollector {
 public:
  // Walks depth first. A type met twice is walked again, but the set keeps one copy. Nested types
  // are owned values, not shared references, so the walk ends.
  void collect(const TypeDescription& type) {
    types_.insert(type);
    // These branches test alternatives of one variant, so at most one matches. Structure members
    // are handled separately below, because structure_record() also answers for some of the
    // patterns.
    if (const auto* array = std::get_if<ArrayType>(&type.value)) {
      collect(*array->element);
    } else if (const auto* read = std::get_if<ConstPointerType>(&type.value)) {
      collect(*read->pointee);
    } else if (const auto* write = std::get_if<MutPointerType>(&type.value)) {
      collect(*write->pointee);
    } else if (const auto* fn = std::get_if<FnPointerType>(&type.value)) {
      collect(fn->signature);
    } else if (const auto* pattern = std::get_if<PatternType>(&type.value)) {
      if (const auto* callback = std::get_if<CallbackPattern>(&pattern->value)) {
        collect(callback->signature);
      }
    }
    // Structures and the slice, mutable-slice and option patterns.
    if (const StructRecord* record = type.structure_record()) {
      for (const FieldDescription& field : record->fields) collect(*field.type);
    }
  }

  // The result first, then each parameter.
  void collect(const Signature& signature) {
    collect(*signature.result);
    for (const ParameterDescription& param : signature.params) collect(*param.type);
  }

  // The entries in type order: the set's own order is the type order.
  std::vector<TypeDescription> take() && {
    // Elements of a std::set are const in place; extracting the node is what lets each be moved
    // out instead of copied. Taking begin() each time keeps the order and leaves the set empty.
    std::vector<TypeDescription> list;
    list.reserve(types_.size());
    while (!types_.empty()) list.push_back(std::move(types_.extract(types_.begin()).value()));
    return list;
  }

 private:
  std::set<TypeDescription> types_;
};

std::vector<std::string> namespaces_of(const std::vector<TypeDescription>& types,
                                       const std::vector<FunctionDescription>& functions,
                                       const std::vector<ConstantDescription>& constants) {
  // The set both sorts the names and drops repeats. Types may have no namespace and are then
  // skipped, while functions and constants contribute theirs unconditionally.
  std::set<std::string> names;
  for (const TypeDescription& type : types) {
    if (const auto ns = type.namespace_name()) names.emplace(*ns);
  }
  for (const FunctionDescription& function : functions) names.insert(function.ns);
  for (const ConstantDescription& constant : constants) names.insert(constant.ns);
  return {names.begin(), names.end()};
}

}  // namespace

ApiDescription ApiDescription::build(std::vector<FunctionDescription> functions,
                                     std::vector<ConstantDescription> constants,
                                     std::vector<ServiceDescription> services,
                                     std::vector<TypeDescription> extra_types) {
  TypeCollector collector;
  // Services and constants are not walked: assemble_api() has already put the services' functions
  // into this list, and a constant holds a plain number.
  for (const FunctionDescription& function : functions) collector.collect(function.signature);
  for (const TypeDescription& type : extra_types) collector.collect(type);
  std::vector<TypeDescription> types = std::move(collector).take();
  // Has to run before the return statement, which moves the lists it reads.
  std::vector<std::string> namespaces = namespaces_of(types, functions, constants);
  return ApiDescription{std::move(functions), std::move(types), std::move(constants),
                        std::move(services), std::move(namespaces)};
}

ApiDescription assemble_api(std::vector<FunctionDescription> free_functions,
                            std::vector<ServiceDescription> services) {
  std::vector<FunctionDescription> functions = std::move(free_functions);
  // Functions f1, f2 and a service with destructor d, constructor c and methods m1, m2 give f1,
  // f2, d, c, m1, m2. The service's entries are copied, since the services themselves are handed
  // on intact.
  for (const ServiceDescription& service : services) {
    functions.push_back(service.destructor);
    functions.insert(functions.end(), service.constructors.begin(), service.constructors.end());
    functions.insert(functions.end(), service.methods.begin(), service.methods.end());
  }
  return ApiDescription::build(std::move(functions), {}, std::move(services), {});
}

ApiDescription api_description() {
  // The order of the services here sets the order of their functions in the list, so swapping two
  // of them changes the guard value.
  return assemble_api(free_function_descriptions(),
                      {world_view_service(), world_writer_service(), world_reader_service(),
                       world_connector_service(), multiple_files_service()});
}

}  // namespace tamsil::describe
