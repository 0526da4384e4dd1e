# Build helpers shared by every folder.
#
# Sources are globbed so that adding a file never needs a CMakeLists edit:
#   *.cpp / *.c            -> library sources
#   *_test.cpp             -> unit tests of that folder
#   *_fuzz.cpp, *_bench.cpp -> left to their own targets
# Headers are included relative to the repository root ("KMCommon/common/UTF8.h").

function(_vex_glob out)
  set(result)
  foreach(d ${ARGN})
    file(GLOB s CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c")
    list(FILTER s EXCLUDE REGEX "(_test|_fuzz|_bench|_main)\\.cpp$")
    list(APPEND result ${s})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vex_library(name DIRS d1 d2 ... [LIBS public deps] [PRIVATE_LIBS deps])
function(vex_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
  _vex_glob(srcs ${A_DIRS})
  if(NOT srcs)
    # A folder whose code has not landed yet still links as an empty library.
    set(srcs "${PROJECT_BINARY_DIR}/vex_empty.cpp")
    if(NOT EXISTS "${srcs}")
      file(WRITE "${srcs}" "// placeholder for a library without sources yet\n")
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# vex_tests(name DIRS d1 ... LIBS libs...)
# One test program per call from the *_test.cpp files of the folders.
function(vex_tests name)
  if(NOT VEX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*_test.cpp")
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vex_testsupport GTest::gtest_main GTest::gmock)
  vex_cpu_limit(${name} ${VEX_TEST_CPU_SECONDS})
  math(EXPR backstop "${VEX_TEST_CPU_SECONDS} * 10")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${backstop}
    PROPERTIES TIMEOUT ${backstop} ENVIRONMENT "VEX_FIXTURE_SHARE=${VEX_SWEEP_SHARE}")
endfunction()

# The fixture sweep, and the tests that walk every fixture movie, take one
# movie in this many in the default run (the same ones in every checkout);
# their sweep-full entries take them all.
set(VEX_SWEEP_SHARE 4 CACHE STRING "The fixture sweep of the default test run takes one movie in this many")

# Each test is one process per test case (or per input, in the replays and
# sweeps), and its limit counts the CPU time it uses, so a busy machine makes
# a test slower but never fails it. CTest's TIMEOUT, ten times as long on the
# clock, only catches a test that waits without using the CPU.
set(VEX_TEST_CPU_SECONDS 300 CACHE STRING "CPU time in seconds one test case may use")

# A script test runs under the same limit: COMMAND ${VEX_CPU_LIMIT} SECONDS
# program args..., with TIMEOUT ten times SECONDS.
set(VEX_CPU_LIMIT "${PROJECT_SOURCE_DIR}/cmake/cpu-limit.sh")

# vex_cpu_limit(target seconds): tests that run the target's program
# (add_test(COMMAND target ...), gtest_discover_tests) run it under
# cmake/cpu-limit.sh.
function(vex_cpu_limit target seconds)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/cpu-limit.sh;${seconds}")
endfunction()
