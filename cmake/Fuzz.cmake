# libFuzzer builds of the fuzz targets tests/fuzz/<name>_fuzz.cpp (clang only):
#   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
#         -DVX_FUZZ=ON -DVX_WITH_QT=OFF -DVX_TESTS=OFF -DVX_BENCH=OFF
#   build/fuzz/bin/fuzz_NPScan_fuzz -max_total_time=60 tests/fixtures/npscan
# scripts/fuzz.sh makes this build and runs every target a few seconds over its seeds (test.sh
# and CI call it). The regular tests run the same targets over their seed corpus under the
# sanitizers.
option(VX_FUZZ "Build libFuzzer programs from tests/fuzz (needs clang)" OFF)
if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  foreach(lib ${VX_CORE_LIBS})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endforeach()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(src ${fuzzers})
    get_filename_component(n ${src} NAME_WE)
    add_executable(fuzz_${n} ${src})
    target_include_directories(fuzz_${n} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(fuzz_${n} PRIVATE VX_FUZZ_MAIN)
    target_compile_options(fuzz_${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${n} PRIVATE ${VX_CORE_LIBS})
  endforeach()
endif()
