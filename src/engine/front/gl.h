#pragma once
// The OpenGL entry points the front end uses: those common to OpenGL 3.3 core
// and OpenGL ES 3.0, so that one renderer runs on a desktop and on a phone.
#include <string>

// TILLVANE_GLES_HEADERS builds the desktop's front end against the ES 3.0
// headers, which have no desktop-only call to offer: a check, not a build to run.
#if defined(__ANDROID__) || defined(TILLVANE_GLES_HEADERS)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

namespace tv {

// Whether the current context is OpenGL ES (its version string says so).
bool glIsEs();

// The first lines of every shader for the current context: its GLSL version,
// and on ES the precisions it does not assume. The shaders themselves are
// written in the language both share.
std::string glslPreamble();

// A linked program of the two sources as they are given (the caller puts the
// preamble first), or 0 with the reason, named after `what`, in `why`.
unsigned linkShaderProgram(const std::string& vertex, const std::string& fragment, const char* what, std::string& why);

}  // namespace tv
