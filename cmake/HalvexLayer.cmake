# Helpers that keep every layer's build description to one line.

# hvx_layer(name): an OBJECT library of every source below the calling directory; part of libvestrel.
function(hvx_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A subdirectory with its own CMakeLists.txt is a layer of its own.
  file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sublist ${sublists})
    get_filename_component(subdir ${sublist} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subdir}/")
  endforeach()
  if(NOT sources)
    return()  # a layer directory whose first source has not come yet
  endif()
  add_library(hvx_${name} OBJECT ${sources})
  target_include_directories(hvx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(hvx_${name} PUBLIC hvx_deps)
  set_property(GLOBAL APPEND PROPERTY HVX_LAYERS hvx_${name})
endfunction()

# hvx_test_layer(name [NO_PCH] [LIBS ...]): one test executable of every test source below the calling
# directory. Tests are discovered when ctest runs, so a build never executes them. NO_PCH: the layer's
# libraries change the code-generation flags (Qt asks for -fPIC), so the shared precompiled header, built
# without them, cannot be used.
function(hvx_test_layer name)
  cmake_parse_arguments(ARG "NO_PCH" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE vestrel hvx_testsupport GTest::gmock GTest::gtest_main ${ARG_LIBS})
  if(NOT ARG_NO_PCH)
    target_precompile_headers(test_${name} REUSE_FROM hvx_test_pch)
  endif()
  # Parameterised cases are named by their suites' name generators, never by printed parameter bytes.
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "HALVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
