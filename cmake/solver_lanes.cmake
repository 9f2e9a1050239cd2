# The contact solver works batches of four lanes side by side: two where the
# building machine has AVX2 share one register of eight, four where it has
# AVX-512 one of sixteen. The results are the same either way (no fused
# multiply-adds: -mfma stays off for g++; clang ties AVX-512 to FMA, and
# -ffp-contract=off keeps it from fusing). Its set-up is built the same
# way: the two share inline lane arithmetic, which must not come in two
# encodings.
include(CheckCXXSourceRuns)
option(TILLVANE_SOLVER_AVX2 "Build the contact solver for AVX2 where the building machine has it" ON)
option(TILLVANE_SOLVER_AVX512 "Build the contact solver for AVX-512 where the building machine has it (with AVX2)" ON)
if(TILLVANE_SOLVER_AVX2 AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT CMAKE_CROSSCOMPILING)
  check_cxx_source_runs("int main() { return __builtin_cpu_supports(\"avx2\") ? 0 : 1; }" TILLVANE_HOST_AVX2)
  if(TILLVANE_SOLVER_AVX512)
    check_cxx_source_runs("int main() { return __builtin_cpu_supports(\"avx512f\") && __builtin_cpu_supports(\"avx512vl\")
        && __builtin_cpu_supports(\"avx512dq\") ? 0 : 1; }" TILLVANE_HOST_AVX512)
  endif()
  set(lanes "")
  if(TILLVANE_SOLVER_AVX512 AND TILLVANE_HOST_AVX512)
    set(lanes "-mavx2;-mno-fma;-mavx512f;-mavx512vl;-mavx512dq")
  elseif(TILLVANE_HOST_AVX2)
    set(lanes "-mavx2;-mno-fma")
  endif()
  if(lanes)
    set_source_files_properties(src/engine/physics_solver.cpp src/engine/physics_solver_setup.cpp PROPERTIES COMPILE_OPTIONS "${lanes}")
  endif()
endif()
