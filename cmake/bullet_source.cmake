# Bullet compiled from a source tree with its thread-safe paths on, so the
# physics step can spread over cores (`--physics-threads`). Debian's packaged
# library is built without them. scripts/bullet-source.sh fetches and unpacks
# Debian's own source package; pass the tree it prints as TILLVANE_BULLET_SOURCE.
set(_bt "${TILLVANE_BULLET_SOURCE}/src")
if(NOT EXISTS "${_bt}/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "TILLVANE_BULLET_SOURCE=${TILLVANE_BULLET_SOURCE} holds no Bullet source tree")
endif()
file(GLOB_RECURSE _bt_sources
  "${_bt}/LinearMath/*.cpp"
  "${_bt}/BulletCollision/*.cpp"
  "${_bt}/BulletDynamics/*.cpp")
add_library(tillvane_bullet STATIC ${_bt_sources})
target_include_directories(tillvane_bullet SYSTEM PUBLIC "${_bt}")
target_compile_definitions(tillvane_bullet PUBLIC BT_THREADSAFE=1 TILLVANE_PHYSICS_THREADS=1)
# Their own code, their own warnings: not ours to fix.
target_compile_options(tillvane_bullet PRIVATE -w)
set_target_properties(tillvane_bullet PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(tillvane_bullet PUBLIC Threads::Threads)
