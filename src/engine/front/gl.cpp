#include "engine/front/gl.h"

#include <cstring>

namespace tv {

bool glIsEs() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return v && std::strncmp(v, "OpenGL ES", 9) == 0;
}

std::string glslPreamble() {
  if (!glIsEs()) return "#version 330 core\n";
  // High precision throughout: the table's coordinates and the shadow map's
  // depths need it, and every ES 3.0 device has it in fragment shaders.
  return "#version 300 es\n"
         "precision highp float;\n"
         "precision highp int;\n"
         "precision highp sampler2D;\n"
         "precision highp sampler2DArray;\n"
         "precision highp sampler2DShadow;\n";
}

}  // namespace tv
