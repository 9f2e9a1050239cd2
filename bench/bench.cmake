# Each bench lives in bench/<name>/ with its own CMakeLists.txt.
find_package(benchmark QUIET)
file(GLOB BENCH_DIRS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/bench/*)
foreach(dir ${BENCH_DIRS})
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
