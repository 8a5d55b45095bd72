# One folder = one static library of its *.cpp files plus one GoogleTest program of its *_test.cpp
# files. Files are picked up by glob so that adding a source file needs no CMake edit.
#
#   zorv_module(NAME zorv_json DIR src/json LIBS zorv_base nlohmann_json::nlohmann_json)
#   TEST_LIBS: extra libraries for the test program only (fixtures, fakes)
#   ALONE_TESTS: test files that get a program of their own, <NAME>_<file name>: a file that
#     replaces something process-wide (operator delete, say) would otherwise change every test of
#     the folder's program, and collide with a sanitizer's own replacement there.
#
# Every test is labelled with its program's name (ctest -L zorv_api_test).
#
# A test whose name begins with "LaunchedOnly" is the inner half of another test, which runs the
# test program for it (inside a session it set up, say): discovery leaves it out of ctest.
function(zorv_test_program program library dir test_libs)
  add_executable(${program} ${ARGN})
  target_link_libraries(${program} PRIVATE ${library} ${test_libs} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${program} PRIVATE ZORV_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/testdata")
  gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*.LaunchedOnly*"
    PROPERTIES ENVIRONMENT "ZORV_BUILD_DIR=${CMAKE_BINARY_DIR}" LABELS ${program})
endfunction()

function(zorv_module)
  cmake_parse_arguments(M "" "NAME;DIR" "LIBS;TEST_LIBS;ALONE_TESTS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${M_DIR}/*.cpp)
  set(lib_sources "")
  set(test_sources "")
  set(alone_sources "")
  foreach(f IN LISTS all_sources)
    get_filename_component(file_name ${f} NAME)
    if(file_name IN_LIST M_ALONE_TESTS)
      list(APPEND alone_sources ${f})
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${f})
    else()
      list(APPEND lib_sources ${f})
    endif()
  endforeach()

  if(lib_sources)
    add_library(${M_NAME} STATIC ${lib_sources})
    target_include_directories(${M_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${ZORV_GENERATED_INCLUDE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_LIBS})
    set_target_properties(${M_NAME} PROPERTIES ZORV_MODULE_LIBRARY TRUE)
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src ${ZORV_GENERATED_INCLUDE_DIR})
    target_link_libraries(${M_NAME} INTERFACE ${M_LIBS})
  endif()

  if(test_sources)
    zorv_test_program(${M_NAME}_test ${M_NAME} "${M_DIR}" "${M_TEST_LIBS}" ${test_sources})
  endif()
  foreach(f IN LISTS alone_sources)
    get_filename_component(stem ${f} NAME_WE)
    zorv_test_program(${M_NAME}_${stem} ${M_NAME} "${M_DIR}" "${M_TEST_LIBS}" ${f})
  endforeach()
endfunction()
