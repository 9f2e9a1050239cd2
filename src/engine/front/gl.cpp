/*
 * Finds out which GLSL dialect the current context speaks and turns a pair of sources into a
 * linked program, so the functions here need a context current on the calling thread. When
 * compiling or linking fails, the driver's log goes into `why` and the objects made so far are
 * deleted before 0 is returned.
 */
#include "engine/front/gl.h"

#include <cstring>

namespace tv {

bool glIsEs() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Nine characters are the length of "OpenGL ES"; a null string, as when no context is current,
  // counts as desktop.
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

namespace {

unsigned compileShader(GLenum type, const std::string& source, const char* what, std::string& why) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    why = std::string(what) + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

unsigned linkShaderProgram(const std::string& vertex, const std::string& fragment, const char* what, std::string& why) {
  const GLuint v = compileShader(GL_VERTEX_SHADER, vertex, what, why);
  if (!v) return 0;
  const GLuint f = compileShader(GL_FRAGMENT_SHADER, fragment, what, why);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: it lives until the program goes, so the program is
  // all the caller has to delete.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    why = std::string(what) + " program: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace tv
