# The portable core on the build machine, with sanitizers and fuzzing.
set(KORVALO_ARCH native)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
