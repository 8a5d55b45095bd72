# One folder = one static library of its *.cpp files plus one GoogleTest program of its *_test.cpp
# files. Files are picked up by glob so that adding a source file needs no CMake edit.
#
#   zorv_module(NAME zorv_json DIR src/json LIBS zorv_base nlohmann_json::nlohmann_json)
#   TEST_LIBS: extra libraries for the test program only (fixtures, fakes)
#
# A test whose name begins with "LaunchedOnly" is the inner half of another test, which runs the
# test program for it (inside a session it set up, say): discovery leaves it out of ctest.
function(zorv_module)
  cmake_parse_arguments(M "" "NAME;DIR" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${M_DIR}/*.cpp)
  set(lib_sources "")
  set(test_sources "")
  foreach(f IN LISTS all_sources)
    if(f MATCHES "_test\\.cpp$")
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
    add_executable(${M_NAME}_test ${test_sources})
    target_link_libraries(${M_NAME}_test PRIVATE ${M_NAME} ${M_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${M_NAME}_test PRIVATE
      ZORV_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${M_DIR}/testdata")
    gtest_discover_tests(${M_NAME}_test DISCOVERY_TIMEOUT 60 TEST_FILTER "-*.LaunchedOnly*"
      PROPERTIES ENVIRONMENT "ZORV_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()
