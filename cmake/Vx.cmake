# Every folder half is one library whose sources are the .cpp files found in it,
# so a new module needs no edit here.
set(VX_CORE_LIBS "")
set(VX_WIN_LIBS "")

function(vx_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(vx_core_library name dir)
  vx_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(VX_CORE_LIBS)
    target_link_libraries(${name} PUBLIC ${VX_CORE_LIBS})
  endif()
  set(VX_CORE_LIBS ${name} ${VX_CORE_LIBS} PARENT_SCOPE)
endfunction()

function(vx_win_library name dir)
  vx_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  # Headers are listed too, so that moc sees a new window class at once.
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${VX_WIN_LIBS} ${VX_CORE_LIBS}
    Qt6::Widgets Qt6::Gui Qt6::PrintSupport)
  set(VX_WIN_LIBS ${name} ${VX_WIN_LIBS} PARENT_SCOPE)
endfunction()

# A program is its main.cpp and a library of the rest, which the tests of tests/programs
# run in child processes as the program itself would.
set(VX_PROGRAM_LIBS "")
function(vx_program name dir)
  vx_sources(srcs ${dir})
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  add_library(${name}_program STATIC ${srcs} ${hdrs})
  target_include_directories(${name}_program PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_program PUBLIC ${VX_WIN_LIBS} ${VX_CORE_LIBS}
    Qt6::Widgets Qt6::Gui Qt6::PrintSupport)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_program)
  add_dependencies(${name} vx_data)
  set(VX_PROGRAM_LIBS ${name}_program ${VX_PROGRAM_LIBS} PARENT_SCOPE)
endfunction()

# tests/<folder>/*.cpp make one test program per folder; tests/<folder>/win/*.cpp
# a second one that runs with Qt's offscreen platform.
# A test's limit only ends a hang: the walks over every disk change and the screens of every chart
# kind take minutes on a quiet machine and up to five times as long on one loaded five times over.
set(VX_TEST_TIMEOUT 1500)

function(vx_test_dir dir)
  string(REPLACE "/" "_" tname "test_${dir}")
  vx_sources(srcs tests/${dir})
  if(srcs)
    add_executable(${tname} ${srcs})
    target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${tname} PRIVATE ${VX_CORE_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${tname} PRIVATE VX_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
      VX_BIN_DIR="${VX_BIN_DIR}" VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(${tname} vx_data)
    gtest_discover_tests(${tname} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${VX_TEST_TIMEOUT})
  endif()
  if(VX_WITH_QT)
    vx_sources(wsrcs tests/${dir}/win)
    if(wsrcs)
      add_executable(${tname}_win ${wsrcs} ${CMAKE_SOURCE_DIR}/tests/common/qt_test_main.cpp)
      target_include_directories(${tname}_win PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${tname}_win PRIVATE ${VX_WIN_LIBS} ${VX_CORE_LIBS}
        Qt6::Widgets Qt6::Gui Qt6::PrintSupport Qt6::Test GTest::gtest GTest::gmock)
      if(dir STREQUAL "programs")
        target_link_libraries(${tname}_win PRIVATE ${VX_PROGRAM_LIBS})
      endif()
      target_compile_definitions(${tname}_win PRIVATE VX_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
        VX_BIN_DIR="${VX_BIN_DIR}" VX_SCREEN_CONFIG_DIR="${CMAKE_SOURCE_DIR}/tests/qpa"
        VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      add_dependencies(${tname}_win vx_data)
      gtest_discover_tests(${tname}_win DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${VX_TEST_TIMEOUT})
    endif()
  endif()
endfunction()

function(vx_tests_all)
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/*.cpp)
  set(dirs "")
  foreach(f ${cpps})
    get_filename_component(d ${f} DIRECTORY)
    string(REGEX REPLACE "/win$" "" d "${d}")
    if(d AND NOT d MATCHES "^(fixtures|fuzz|common)")
      list(APPEND dirs ${d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    vx_test_dir(${d})
  endforeach()
endfunction()

function(vx_benchmarks)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${srcs})
    get_filename_component(n ${src} NAME_WE)
    add_executable(bench_${n} ${src})
    target_include_directories(bench_${n} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(bench_${n} PRIVATE ${VX_CORE_LIBS} benchmark::benchmark)
    if(n MATCHES "^(HDIndx3|hdseq3|HDPrgTable|HDForm6|HDSelect3|HPTreeview2|HDConnect4|HPSearch3)_bench$")  # SQLite is the peer of these benchmarks
      find_package(SQLite3 REQUIRED)
      target_link_libraries(bench_${n} PRIVATE SQLite::SQLite3)
    endif()
  endforeach()
  # bench/win/*.cpp: benchmarks of the window side (Qt, run on the offscreen platform).
  if(VX_WITH_QT)
    file(GLOB wsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/win/*.cpp)
    foreach(src ${wsrcs})
      get_filename_component(n ${src} NAME_WE)
      add_executable(bench_win_${n} ${src})
      target_include_directories(bench_win_${n} PRIVATE ${CMAKE_SOURCE_DIR})
      target_link_libraries(bench_win_${n} PRIVATE ${VX_WIN_LIBS} ${VX_CORE_LIBS}
        Qt6::Widgets Qt6::Gui Qt6::PrintSupport benchmark::benchmark)
      target_compile_definitions(bench_win_${n} PRIVATE VX_SCREEN_CONFIG_DIR="${CMAKE_SOURCE_DIR}/tests/qpa")
      add_dependencies(bench_win_${n} vx_data)  # messages and map sets beside the programs
    endforeach()
  endif()
endfunction()
