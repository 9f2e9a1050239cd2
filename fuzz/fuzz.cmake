# Each fuzz target lives in fuzz/<name>/ with its own CMakeLists.txt; configure with clang and -DTILLVANE_FUZZ=ON.
file(GLOB FUZZ_DIRS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*)
foreach(dir ${FUZZ_DIRS})
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
