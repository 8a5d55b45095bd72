# Build time on a small machine: shared precompiled headers and lighter debug information where no one
# debugs. Included after the packages are found and before any folder is added.
#
# Three precompiled headers (cmake/pch/) are each built once and reused (REUSE_FROM) by every target
# of their kind: the zorv_module libraries, the programs named *_test and those named *_bench. Each
# header target links what its users link for flags that reach the header (GoogleTest's defines);
# a user whose flags differ still compiles, from the headers' text (GCC's -Winvalid-pch names it).

# The libraries, test programs and benchmarks carry line tables only (a crash's backtrace keeps file
# and line): full debug information made every library file compile about 40% longer, and the whole
# build is most of a test run on a 2-core machine. The programs' own entry files keep full debug
# information; for a debugger, configure a Debug build. gold links the tests and benches in about half
# the time of the default linker.
set(ZORV_LIGHT_DEBUG $<$<CONFIG:RelWithDebInfo>:-g1>)
# Test files compile at -O1: the code under test is in the libraries, which keep -O2; benches keep -O2
# too, since they measure it.
set(ZORV_TEST_OPTIMIZE $<$<CONFIG:RelWithDebInfo>:-O1>)
set(ZORV_FAST_LINK -fuse-ld=gold)
# GCC 12 loses the system-header mark of code inlined from a precompiled header, so its known false
# reports about std::string's memcpy in char_traits.h (array bounds, string overflow) show in test
# files; from the headers' text they stay hidden. Tests turn these off; libraries keep them.
set(ZORV_PCH_TEST_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
# The desktop program's and the daemon's libraries and every test program compile their files in
# batches, one translation unit each: the files of a folder share most of their templates (JSON, Asio,
# coroutines; GoogleTest and gMock in tests), which then compile once per batch instead of once per file,
# about half the time. So the files of a folder keep their file-local names distinct. 0 puts a whole
# target in one batch (finds every clash at once); 1 suits a developer who edits one file over and over.
# core's libraries compile file by file: they hold the parsers and writers the benches measure, and in a
# batch GCC inlines less into them (the JSON writer's escaping, a tenth slower to write the store).
set(ZORV_LIBRARY_UNITY_BATCH 8 CACHE STRING "Source files per compile of an app or helper library (0: all in one)")
set(ZORV_TEST_UNITY_BATCH 8 CACHE STRING "Test files per compile of a test program (0: all in one)")
# GCC spares the file it compiles from its warning about a header's type holding a type of a file's
# anonymous namespace (a lambda or a file-local type in a coroutine frame); in a batch every file is
# included, so batched targets turn it off. With more code in view GCC also inlines Asio's coroutine
# frame allocation (aligned_alloc) but not its class operator delete, and reports the pair as
# mismatched; Asio frees what it allocated, so that report is off too.
set(ZORV_BATCH_WARNINGS -Wno-subobject-linkage -Wno-mismatched-new-delete)

# ccache caches compiles that use a precompiled header only with these sloppiness settings (the
# header is rebuilt, so its time stamps are new, and its macros are not seen in the preprocessed text).
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER
        env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# GLib's and GTK's compile flags carry -pthread (it defines _REENTRANT, which a header may test):
# every target compiles with it, so that one header fits all.
add_compile_options(-pthread)

function(zorv_pch_target name header)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
endfunction()

zorv_pch_target(zorv_library_pch library_headers.hpp nlohmann_json::nlohmann_json Threads::Threads)
# A precompiled header serves only compiles with the debug information it was built with.
target_compile_options(zorv_library_pch PRIVATE ${ZORV_LIGHT_DEBUG})
zorv_pch_target(zorv_test_pch test_headers.hpp
                nlohmann_json::nlohmann_json Threads::Threads GTest::gtest GTest::gmock)
target_compile_options(zorv_test_pch PRIVATE ${ZORV_LIGHT_DEBUG} ${ZORV_TEST_OPTIMIZE})

# Applied at the end of the top folder, once every target exists (libraries are marked by zorv_module).
function(zorv_apply_build_speed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(module_library ${target} ZORV_MODULE_LIBRARY)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "_test$")
      target_precompile_headers(${target} REUSE_FROM zorv_test_pch)
      target_compile_options(${target} PRIVATE ${ZORV_LIGHT_DEBUG} ${ZORV_TEST_OPTIMIZE} ${ZORV_PCH_TEST_WARNINGS}
                                               ${ZORV_BATCH_WARNINGS})
      target_link_options(${target} PRIVATE ${ZORV_FAST_LINK})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZORV_TEST_UNITY_BATCH})
    elseif(type STREQUAL "EXECUTABLE" AND target MATCHES "_bench$" AND TARGET zorv_bench_pch)
      target_precompile_headers(${target} REUSE_FROM zorv_bench_pch)
      target_compile_options(${target} PRIVATE ${ZORV_LIGHT_DEBUG} ${ZORV_PCH_TEST_WARNINGS})
      target_link_options(${target} PRIVATE ${ZORV_FAST_LINK})
    elseif(type STREQUAL "STATIC_LIBRARY" AND module_library)
      target_precompile_headers(${target} REUSE_FROM zorv_library_pch)
      target_compile_options(${target} PRIVATE ${ZORV_LIGHT_DEBUG})
      if(NOT dir STREQUAL "${PROJECT_SOURCE_DIR}/core")
        target_compile_options(${target} PRIVATE ${ZORV_BATCH_WARNINGS})
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZORV_LIBRARY_UNITY_BATCH})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zorv_apply_build_speed(${subdir})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zorv_apply_build_speed ${PROJECT_SOURCE_DIR})
