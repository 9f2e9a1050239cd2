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
