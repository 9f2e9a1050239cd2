/*
 * Builds the table through which named fields are read and set as text. Each field overload stores
 * a copy of the name and closures that hold a reference to the variable, so reads see its current
 * value and the variable must outlive the table at the same address. An empty setter marks a field
 * read-only, as for references and lists. Lookups return pointers into the table's vectors.
 */
#include "engine/reflect.h"

#include "engine/component.h"
#include "engine/game_object.h"

namespace tv {

namespace {
// Makes the setter shared by the numeric overloads. A word that does not parse returns false and
// leaves the variable as it was.
template <class T>
std::function<bool(const std::string&)> numberSetter(T& v) {
  return [&v](const std::string& w) {
    if constexpr (std::is_floating_point_v<T>) {
      auto d = parseNumber(w);
      if (!d) return false;
      v = static_cast<T>(*d);
    } else {
      auto i = parseInt(w);
      // Casting to T and back finds integers that do not fit: for an int, 3000000000 comes back as
      // -1294967296 and is refused.
      if (!i || static_cast<std::int64_t>(static_cast<T>(*i)) != *i) return false;
      v = static_cast<T>(*i);
    }
    return true;
  };
}
}  // namespace

void Reflector::field(const char* name, int& v) {
  fields_.push_back({name, [&v] { return Value(v); }, numberSetter(v)});
}
void Reflector::field(const char* name, std::int64_t& v) {
  fields_.push_back({name, [&v] { return Value(v); }, numberSetter(v)});
}
void Reflector::field(const char* name, float& v) {
  fields_.push_back({name, [&v] { return Value(v); }, numberSetter(v)});
}
void Reflector::field(const char* name, double& v) {
  fields_.push_back({name, [&v] { return Value(v); }, numberSetter(v)});
}
void Reflector::field(const char* name, bool& v) {
  fields_.push_back({name, [&v] { return Value(v); },
                     [&v](const std::string& w) {
                       auto b = parseBool(w);
                       if (!b) return false;
                       v = *b;
                       return true;
                     }});
}
void Reflector::field(const char* name, std::string& v) {
  fields_.push_back({name, [&v] { return Value(v); },
                     [&v](const std::string& w) {
                       v = w;
                       return true;
                     }});
}
void Reflector::field(const char* name, Vec3& v) {
  // Printed as one JSON text so `get` stays a single literal; set takes "x,y,z".
  fields_.push_back(
      {name, [&v] { return Value("[" + formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z) + "]"); },
       [&v](const std::string& w) {
         Vec3 out;
         // For "1,2,3" a is 1 and b is 3. Without a first comma b takes npos as well, so the one
         // test below covers both.
         std::size_t a = w.find(','), b = a == std::string::npos ? a : w.find(',', a + 1);
         if (b == std::string::npos) return false;
         auto x = parseNumber(w.substr(0, a)), y = parseNumber(w.substr(a + 1, b - a - 1)),
              z = parseNumber(w.substr(b + 1));
         // All three parts must parse before v is touched, so a bad word never leaves it half
         // changed.
         if (!x || !y || !z) return false;
         out = Vec3(float(*x), float(*y), float(*z));
         v = out;
         return true;
       }});
}
// Captures the pointer variable itself, so a later reassignment shows; a null pointer reads as an
// empty Value.
void Reflector::field(const char* name, GameObject*& v) {
  fields_.push_back({name, [&v] { return v ? Value(v->name()) : Value(); }, {}});
}
void Reflector::field(const char* name, ObjectRef& v) {
  fields_.push_back({name,
                     [&v] {
                       const GameObject* o = v.get();
                       return o ? Value(o->name()) : Value();
                     },
                     {}});
}
void Reflector::field(const char* name, std::vector<GameObject*>& v) {
  fields_.push_back({name, [&v] { return Value(static_cast<int>(v.size())); }, {}});
}
void Reflector::field(const char* name, std::vector<ObjectRef>& v) {
  fields_.push_back({name, [&v] { return Value(static_cast<int>(v.size())); }, {}});
}

// Components are shown by the name of the object they sit on, so two on the same object read
// alike.
Value Reflector::refValue(const Component* c) {
  if (!c) return Value();
  return Value(c->gameObject().name());
}

// A linear search in which the first of two equal names wins; null when there is none. Adding a
// field later can move the vector's storage and leave the returned pointer dangling.
const Reflector::Field* Reflector::findField(const std::string& name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

// Works as findField does, and its pointer is likewise valid only until another operation is
// added.
const Reflector::Op* Reflector::findOp(const std::string& name) const {
  for (auto& o : ops_)
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace tv
