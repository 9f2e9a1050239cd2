#pragma once
// The table of readable, writable and callable names a component declares
// next to its fields, so that the console, `dump` and tests reach them by the
// same names as the code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/value.h"

namespace tv {

class GameObject;
class Component;

// What an operation that can refuse returns: empty when it ran, otherwise
// the one-line reason, which the console shows as its error.
struct Refusal {
  std::string why;
};

class Reflector {
 public:
  struct Field {
    std::string name;
    std::function<Value()> get;
    std::function<bool(const std::string&)> set;  // empty: read-only
  };
  struct Op {
    std::string name;
    std::size_t arity = 0;
    // Converts the words to the parameter types; false with `error` set on a bad word.
    std::function<bool(const std::vector<std::string>&, std::optional<Value>&, std::string& error)> call;
  };

  void field(const char* name, int& v);
  void field(const char* name, std::int64_t& v);
  void field(const char* name, float& v);
  void field(const char* name, double& v);
  void field(const char* name, bool& v);
  void field(const char* name, std::string& v);
  void field(const char* name, Vec3& v);
  // References to other components or objects print their object's name (or null).
  void field(const char* name, GameObject*& v);
  // GameObject is ruled out first: clang refuses to ask is_base_of of a type
  // that is only declared here.
  template <class C>
  requires(!std::is_same_v<C, GameObject>) && std::is_base_of_v<Component, C> void field(const char* name, C*& v) {
    fields_.push_back({name, [&v] { return refValue(v); }, {}});
  }
  void field(const char* name, ObjectRef& v);
  // Lists of pieces print their length.
  void field(const char* name, std::vector<GameObject*>& v);
  void field(const char* name, std::vector<ObjectRef>& v);

  template <class F>
  void op(const char* name, F f) {
    addOp(name, std::function(f));
  }

  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<Op>& ops() const { return ops_; }
  const Field* findField(const std::string& name) const;
  const Op* findOp(const std::string& name) const;

 private:
  static Value refValue(const Component* c);

  template <class T>
  static bool convert(const std::string& word, T& out);

  template <class R, class... A>
  void addOp(const char* name, std::function<R(A...)> fn) {
    Op op;
    op.name = name;
    op.arity = sizeof...(A);
    op.call = [fn](const std::vector<std::string>& words, std::optional<Value>& result, std::string& error) -> bool {
      if (words.size() != sizeof...(A)) {
        error = "expects " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(words.size());
        return false;
      }
      std::tuple<std::decay_t<A>...> args;
      bool ok = true;
      std::size_t i = 0;
      std::apply([&](auto&... a) { ((ok = ok && convert(words[i], a), ++i), ...); }, args);
      if (!ok) {
        error = "bad argument";
        return false;
      }
      if constexpr (std::is_void_v<R>) {
        std::apply(fn, args);
        result.reset();
      } else if constexpr (std::is_same_v<R, Refusal>) {
        Refusal refused = std::apply(fn, args);
        result.reset();
        if (!refused.why.empty()) {
          error = std::move(refused.why);
          return false;
        }
      } else {
        result = Value(std::apply(fn, args));
      }
      return true;
    };
    ops_.push_back(std::move(op));
  }

  std::vector<Field> fields_;
  std::vector<Op> ops_;
};

// ---- Field lists ----------------------------------------------------------
// A component's fields are listed once, in a macro that takes two entry
// macros: F for a field the console, `dump` and the determinism tests see, M
// for a member kept out of them (a clip, a colour, a cache). Each entry is
// (type, name, default...); an empty default value-initialises. The list
// declares the members in its order and, in `reflect`, lists the F entries
// under their members' names in the same order, so a field cannot be declared
// and forgotten:
//
//   #define TV_SNOW_FIELDS(F, M)      (each line of a list but its last
//     F(bool, SnowActive, true)     ends in a backslash)
//     M(float, fadeLeft_, 0)
//   class snow : public Component {
//    public:
//     TV_DECLARE_FIELDS(TV_SNOW_FIELDS)
//     void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_SNOW_FIELDS); }
//   };
//
// Comments inside a list are /* */: a // comment would swallow the next entry
// through the line's backslash. The default is brace-initialised, so a
// narrowing default does not compile.
#define TV_FIELD_DECLARE_(type, name, ...) type name{__VA_ARGS__};
#define TV_FIELD_REFLECT_(type, name, ...) ::tv::reflectField(tv_reflector_, #name, name);
#define TV_FIELD_SKIP_(type, name, ...)
#define TV_DECLARE_FIELDS(LIST) LIST(TV_FIELD_DECLARE_, TV_FIELD_DECLARE_)
#define TV_REFLECT_FIELDS(r, LIST)          \
  do {                                      \
    ::tv::Reflector& tv_reflector_ = (r);   \
    LIST(TV_FIELD_REFLECT_, TV_FIELD_SKIP_) \
  } while (0)

// A listed field: a plain value through Reflector::field, a UI element
// through its reflectUi overload (found next to the element's type).
template <class T>
void reflectField(Reflector& r, const char* name, T& v) {
  if constexpr (requires { r.field(name, v); })
    r.field(name, v);
  else
    reflectUi(r, name, v);
}

template <class T>
bool Reflector::convert(const std::string& word, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    out = word;
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    auto b = parseBool(word);
    if (!b) return false;
    out = *b;
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    auto i = parseInt(word);
    if (!i) return false;
    out = static_cast<T>(*i);
    return static_cast<std::int64_t>(out) == *i;
  } else if constexpr (std::is_floating_point_v<T>) {
    auto d = parseNumber(word);
    if (!d) return false;
    out = static_cast<T>(*d);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "unsupported console argument type");
  }
}

}  // namespace tv
