# Each bench lives in bench/<name>/ with its own CMakeLists.txt, listed here.
find_package(benchmark QUIET)
foreach(name pile render saves services session table)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/bench/${name})
endforeach()
