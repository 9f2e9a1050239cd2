# The window, renderer, UI drawing and sound device. Built only when every
# library it needs is there; otherwise the game builds headless.
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI IMPORTED_TARGET imgui)
pkg_check_modules(OPENAL IMPORTED_TARGET openal)
find_package(OpenGL COMPONENTS OpenGL)
find_package(ZLIB)
if(NOT SDL2_FOUND OR NOT IMGUI_FOUND OR NOT OPENAL_FOUND OR NOT OpenGL_OpenGL_FOUND OR NOT ZLIB_FOUND)
  message(WARNING "front end not built: SDL2, Dear ImGui, OpenAL, OpenGL and zlib are all needed")
  return()
endif()

add_library(tillvane_front STATIC ${TILLVANE_FRONT_SOURCES})
target_include_directories(tillvane_front PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
target_compile_definitions(tillvane_front PRIVATE GL_GLEXT_PROTOTYPES)
target_link_libraries(tillvane_front PUBLIC tillvane_game
  PkgConfig::SDL2 PkgConfig::IMGUI PkgConfig::OPENAL OpenGL::GL ZLIB::ZLIB)

# The drawing code compiled once more against the OpenGL ES 3.0 headers, as a
# phone's build is: a call or constant that ES lacks fails the build here.
find_path(GLES3_INCLUDE_DIR GLES3/gl3.h)
if(GLES3_INCLUDE_DIR)
  add_library(tillvane_front_es_check OBJECT
    src/engine/front/gl.cpp src/engine/front/particle_pass.cpp src/engine/front/png.cpp
    src/engine/front/post_pass.cpp src/engine/front/renderer.cpp)
  target_include_directories(tillvane_front_es_check PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../.. ${GLES3_INCLUDE_DIR})
  target_compile_definitions(tillvane_front_es_check PRIVATE TILLVANE_GLES_HEADERS)
  target_link_libraries(tillvane_front_es_check PRIVATE tillvane_game PkgConfig::SDL2)
endif()
