#include "engine/ui.h"

#include "engine/reflect.h"

namespace tv {

void reflectUi(Reflector& r, const char* name, UiObject& o) { r.field(name, o.shown); }

void reflectUi(Reflector& r, const char* name, Image& o) {
  r.field(name, o.shown);
  r.field((std::string(name) + ".sprite").c_str(), o.sprite);
}

void reflectUi(Reflector& r, const char* name, TextLabel& o) {
  r.field(name, o.text);
  r.field((std::string(name) + ".alpha").c_str(), o.colour.a);
  r.field((std::string(name) + ".shown").c_str(), o.shown);
}

void reflectUi(Reflector& r, const char* name, Slider& o) {
  r.field(name, o.value);
  r.field((std::string(name) + ".shown").c_str(), o.shown);
}

void reflectUi(Reflector& r, const char* name, UiRect& o) {
  r.field(name, o.size.x);
  r.field((std::string(name) + ".height").c_str(), o.size.y);
}

}  // namespace tv
