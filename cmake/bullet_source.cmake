# Bullet compiled from a source tree: with its thread-safe paths on, so the
# physics step can spread over cores (`--physics-threads`), which Debian's
# packaged library is built without; or, with TILLVANE_BULLET_THREADS off, as
# the packaged library is but without fused multiply-adds, so that a replay on
# ARM64 gives the table it gives on x86-64 (scripts/arm64.sh).
# scripts/bullet-source.sh fetches and unpacks Debian's own source package;
# pass the tree it prints as TILLVANE_BULLET_SOURCE.
option(TILLVANE_BULLET_THREADS "Build Bullet from source with its threads on" ON)
set(_bt "${TILLVANE_BULLET_SOURCE}/src")
if(NOT EXISTS "${_bt}/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "TILLVANE_BULLET_SOURCE=${TILLVANE_BULLET_SOURCE} holds no Bullet source tree")
endif()
file(GLOB_RECURSE _bt_sources
  "${_bt}/LinearMath/*.cpp"
  "${_bt}/BulletCollision/*.cpp"
  "${_bt}/BulletDynamics/*.cpp")
# Bullet 3.24's threaded solver steps over every second friction row when it
# solves contacts and friction in separate passes: with two friction
# directions the second is set up and warm-started but never solved, and its
# stale impulse is applied again every substep until the pile blows apart.
# Build a corrected copy of that one file.
set(_bt_mt "${_bt}/BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolverMt.cpp")
file(READ "${_bt_mt}" _bt_mt_text)
set(_bt_mt_fault "m_tmpSolverContactFrictionConstraintPool[iFriction++]")
string(FIND "${_bt_mt_text}" "${_bt_mt_fault}" _bt_mt_at)
if(NOT _bt_mt_at EQUAL -1)
  string(REPLACE "${_bt_mt_fault}" "m_tmpSolverContactFrictionConstraintPool[iFriction]"
    _bt_mt_text "${_bt_mt_text}")
  set(_bt_mt_fixed "${CMAKE_CURRENT_BINARY_DIR}/bullet_fixed/btSequentialImpulseConstraintSolverMt.cpp")
  file(WRITE "${_bt_mt_fixed}.new" "${_bt_mt_text}")
  # Rewritten only when it changed, so a reconfigure does not rebuild it.
  file(COPY_FILE "${_bt_mt_fixed}.new" "${_bt_mt_fixed}" ONLY_IF_DIFFERENT)
  list(REMOVE_ITEM _bt_sources "${_bt_mt}")
  list(APPEND _bt_sources "${_bt_mt_fixed}")
  set_source_files_properties("${_bt_mt_fixed}" PROPERTIES
    INCLUDE_DIRECTORIES "${_bt}/BulletDynamics/ConstraintSolver")
endif()
add_library(tillvane_bullet STATIC ${_bt_sources})
target_include_directories(tillvane_bullet SYSTEM PUBLIC "${_bt}")
if(TILLVANE_BULLET_THREADS)
  target_compile_definitions(tillvane_bullet PUBLIC BT_THREADSAFE=1 TILLVANE_PHYSICS_THREADS=1)
endif()
# Their own code, their own warnings: not ours to fix. Unfused arithmetic as in
# our own code, for replays that match across architectures.
target_compile_options(tillvane_bullet PRIVATE -w -ffp-contract=off)
set_target_properties(tillvane_bullet PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(tillvane_bullet PUBLIC Threads::Threads)
