# Each fuzz target lives in fuzz/<name>/ with its own CMakeLists.txt; configure with clang and -DTILLVANE_FUZZ=ON.
foreach(name kvx nrbf)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
endforeach()
