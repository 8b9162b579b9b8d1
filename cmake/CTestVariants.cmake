# The lanes of the tests, by cost. Every test runs in one lane, its CTest
# label, and the lane's target tests_<lane> builds what its tests run, so
# that a lane builds no more than it runs:
#   unit     the compiler's own code in process (GoogleTest), and the built
#            compiler run on small inputs (no library built with make):
#            seconds each;
#   library  a generated library, or the library's fixed C texts, built and
#            run against C programs: a minute or two at most;
#   long     what takes minutes: generated definition files, round trips of
#            random values, fuzzing, libraries built many ways.
# A test has one label: its lane, or its lane and a mark: library-quick, the
# one library build that `scripts/test.sh --quick` runs with the unit lane
# (ctest -L 'unit|quick', built by tests_quick), and unit-no-asan, a test
# that cannot run under AddressSanitizer.
#
# kelvarn_test_lane(<lane> [TESTS <tests...>] [TARGETS <targets...>]): puts
# the tests into the lane and has its target build the targets. Where CTest
# has no times of an earlier run, as in CI, it starts the tests of higher
# COST first: the long lane, then the library lane, so that no long test is
# left for the end.
#
# kelvarn_c_test(<name> SOURCES <files...> [INCLUDES <dirs...>] [DEFINES <defs...>]
#                [OPTIONS <flags...>] [DEPENDS <targets...>] [ARGS <args...>]
#                [VALGRIND_ARGS <args...>] [RUNNER <script>]
#                LANE <lane> VARIANTS <plain|san|m32|valgrind...>)
# Builds a C test program once per variant and registers its runs with
# CTest: <name> (plain), <name>.asan_ubsan (AddressSanitizer and UBSan),
# <name>.m32 (a 32-bit build, where the toolchain links one) and
# <name>.valgrind (the plain build under valgrind, where it is installed).
# The targets are named <name>, <name>_san and <name>_m32, with every '.' of
# <name> made '_'. A runner script, if given, runs each program (as
# `sh <script> <program> <args...>`) and may skip with 77. A 32-bit program
# runs natively, under qemu-i386 where this system cannot execute it, and is
# skipped (77) where neither works.
include_guard(GLOBAL)
include(CheckCSourceCompiles)

foreach(target unit library long quick)
  add_custom_target(tests_${target})
  add_dependencies(tests_${target} kelvarn)
endforeach()
add_dependencies(tests_quick tests_unit)

function(kelvarn_test_lane lane)
  cmake_parse_arguments(T "" "" "TESTS;TARGETS" ${ARGN})
  if(NOT lane MATCHES "^(unit|library|long)$")
    message(FATAL_ERROR "kelvarn_test_lane: ${lane} is no lane (unit, library, long)")
  endif()
  if(T_TESTS)
    set(cost 0)
    if(lane STREQUAL "library")
      set(cost 100)
    elseif(lane STREQUAL "long")
      set(cost 1000)
    endif()
    set_tests_properties(${T_TESTS} PROPERTIES LABELS ${lane} COST ${cost})
  endif()
  if(T_TARGETS)
    add_dependencies(tests_${lane} ${T_TARGETS})
  endif()
endfunction()

set(KELVARN_C_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(KELVARN_RUN_OR_SKIP ${CMAKE_SOURCE_DIR}/tests/support/run_or_skip.sh)

set(CMAKE_REQUIRED_FLAGS -m32)
set(CMAKE_REQUIRED_LINK_OPTIONS -m32)
check_c_source_compiles("#include <stdio.h>\n#include <sys/uio.h>\nint main(void) { return printf(\"\"); }"
                        KELVARN_HAVE_M32)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
find_program(KELVARN_VALGRIND valgrind)
# clang, for the checks and fuzz targets that want it besides the C compiler.
find_program(KELVARN_CLANG NAMES clang clang-14)

function(kelvarn_c_test name)
  cmake_parse_arguments(T "" "RUNNER;LANE" "SOURCES;INCLUDES;DEFINES;OPTIONS;DEPENDS;ARGS;VALGRIND_ARGS;VARIANTS" ${ARGN})
  string(REPLACE "." "_" target ${name})
  set(runner)
  if(T_RUNNER)
    set(runner sh ${T_RUNNER})
  endif()
  if(NOT T_VALGRIND_ARGS)
    set(T_VALGRIND_ARGS ${T_ARGS})
  endif()
  foreach(variant ${T_VARIANTS})
    if(variant STREQUAL "valgrind")
      if(KELVARN_VALGRIND)
        add_test(NAME ${name}.valgrind
                 COMMAND ${KELVARN_VALGRIND} -q --error-exitcode=99 --leak-check=full
                         --errors-for-leak-kinds=definite $<TARGET_FILE:${target}> ${T_VALGRIND_ARGS})
        kelvarn_test_lane(${T_LANE} TESTS ${name}.valgrind TARGETS ${target})
      endif()
      continue()
    endif()
    if(variant STREQUAL "m32" AND NOT KELVARN_HAVE_M32)
      continue()
    endif()
    set(exe ${target})
    set(test ${name})
    set(flags)
    set(run ${runner})
    if(variant STREQUAL "san")
      set(exe ${target}_san)
      set(test ${name}.asan_ubsan)
      set(flags ${KELVARN_C_SANITIZE})
    elseif(variant STREQUAL "m32")
      set(exe ${target}_m32)
      set(test ${name}.m32)
      set(flags -m32)
      list(APPEND run sh ${KELVARN_RUN_OR_SKIP})
    elseif(NOT variant STREQUAL "plain")
      message(FATAL_ERROR "kelvarn_c_test(${name}): unknown variant ${variant}")
    endif()
    add_executable(${exe} ${T_SOURCES})
    if(T_DEPENDS)
      add_dependencies(${exe} ${T_DEPENDS})
    endif()
    target_include_directories(${exe} PRIVATE ${T_INCLUDES})
    target_compile_definitions(${exe} PRIVATE ${T_DEFINES})
    target_compile_options(${exe} PRIVATE ${T_OPTIONS} ${flags})
    target_link_options(${exe} PRIVATE ${flags})
    add_test(NAME ${test} COMMAND ${run} $<TARGET_FILE:${exe}> ${T_ARGS})
    set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
    kelvarn_test_lane(${T_LANE} TESTS ${test} TARGETS ${exe})
  endforeach()
endfunction()
