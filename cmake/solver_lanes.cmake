# The contact solver works two batches of four lanes side by side; where the
# building machine has AVX2 they share one register of eight. The results
# are the same either way (no fused multiply-adds: -mfma stays off). Its
# set-up is built the same way: the two share inline lane arithmetic, which
# must not come in two encodings.
include(CheckCXXSourceRuns)
option(TILLVANE_SOLVER_AVX2 "Build the contact solver for AVX2 where the building machine has it" ON)
if(TILLVANE_SOLVER_AVX2 AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT CMAKE_CROSSCOMPILING)
  check_cxx_source_runs("int main() { return __builtin_cpu_supports(\"avx2\") ? 0 : 1; }" TILLVANE_HOST_AVX2)
  if(TILLVANE_HOST_AVX2)
    set_source_files_properties(src/engine/physics_solver.cpp src/engine/physics_solver_setup.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mno-fma")
  endif()
endif()
