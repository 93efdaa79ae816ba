# Shared build settings and the helpers every library folder uses.

set(QUENLOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter -Wno-missing-field-initializers)

if(QUENLOW_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUENLOW_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(QUENLOW_SANITIZE)
    message(FATAL_ERROR "QUENLOW_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Headers that most files include, compiled once per target instead of once per file.
option(QUENLOW_PCH "Precompile the common headers of each target" ON)
set(QUENLOW_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
    <unordered_map> <utility> <vector>)
# Targets whose code sees the framework's logging (and so spdlog with its definitions).
set(QUENLOW_LOGGING_DEPS spdlog::spdlog lumo liblumo rastra port game)

# quenlow_precompile(TARGET [TESTS] DEPS ...)
function(quenlow_precompile target)
    cmake_parse_arguments(A "TESTS" "" "DEPS" ${ARGN})
    if(NOT QUENLOW_PCH)
        return()
    endif()
    set(headers ${QUENLOW_PCH_STD} <nlohmann/json.hpp>)
    foreach(dep IN LISTS A_DEPS)
        if(dep IN_LIST QUENLOW_LOGGING_DEPS)
            list(APPEND headers <spdlog/spdlog.h>)
            break()
        endif()
    endforeach()
    if(A_TESTS)
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    # C++ headers: a C file of the target opts out with SKIP_PRECOMPILE_HEADERS.
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(quenlow_set_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QUENLOW_WARNINGS}>)
endfunction()

# quenlow_include_link(<spelling> <folder> <out-var>)
# Sets <out-var> to an include root in the build tree that holds one link, <spelling> -> <folder>, so the headers
# below <folder> are spelled "<spelling>/..." without exposing the folders beside it: lumo, liblumo and rastra share
# a parent folder but each sees only the libraries below it.
function(quenlow_include_link spelling folder outVar)
    set(root ${CMAKE_BINARY_DIR}/include/${spelling})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${spelling} SYMBOLIC)
    set(${outVar} ${root} PARENT_SCOPE)
endfunction()

# Options that make __FILE__ and debug information name a header reached through quenlow_include_link by its
# source path: the absolute form, and the relative one that ccache passes to the compiler under CCACHE_BASEDIR.
function(quenlow_include_link_map spelling folder outVar)
    set(link ${CMAKE_BINARY_DIR}/include/${spelling}/${spelling})
    file(RELATIVE_PATH relativeLink ${CMAKE_BINARY_DIR} ${link})
    file(RELATIVE_PATH relativeFolder ${CMAKE_BINARY_DIR} ${folder})
    set(${outVar} -ffile-prefix-map=${link}=${folder} -ffile-prefix-map=${relativeLink}=${relativeFolder} PARENT_SCOPE)
endfunction()

# quenlow_library(NAME DIR <dir> (INCLUDE_ROOT <root> | INCLUDE_AS <spelling>) [DEPS ...] [PRIVATE_DEPS ...])
# A static library made of every .cpp below DIR except its tests/ folder. Its headers are found below INCLUDE_ROOT,
# or spelled "<INCLUDE_AS>/..." through a link to DIR in the build tree.
function(quenlow_library name)
    cmake_parse_arguments(A "" "DIR;INCLUDE_ROOT;INCLUDE_AS;EXCLUDE" "DEPS;PRIVATE_DEPS;DEFINES" ${ARGN})
    set(prefixMap)
    if(A_INCLUDE_AS)
        quenlow_include_link(${A_INCLUDE_AS} ${A_DIR} A_INCLUDE_ROOT)
        quenlow_include_link_map(${A_INCLUDE_AS} ${A_DIR} prefixMap)
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    set(cSrcs ${srcs})
    list(FILTER cSrcs INCLUDE REGEX "\\.c$")
    if(cSrcs)
        set_source_files_properties(${cSrcs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(A_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
    endif()
    if(NOT srcs)
        # A library with no code yet still carries its include root and dependencies.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${A_INCLUDE_ROOT})
        target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
        target_compile_definitions(${name} INTERFACE ${A_DEFINES})
        target_compile_options(${name} INTERFACE ${prefixMap})
        return()
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${A_INCLUDE_ROOT})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    target_compile_definitions(${name} PUBLIC ${A_DEFINES})
    target_compile_options(${name} PUBLIC ${prefixMap})
    quenlow_set_warnings(${name})
    quenlow_precompile(${name} DEPS ${A_DEPS})
endfunction()

# quenlow_tests(NAME DIR <dir> DEPS ... [SANITIZE] [TSAN] [LABELS ...])
# One GoogleTest executable from every .cpp below DIR, registered with CTest.
# SANITIZE marks the suite for the AddressSanitizer build, TSAN for the ThreadSanitizer build;
# in a sanitizer build only the suites marked for it are made.
function(quenlow_tests name)
    cmake_parse_arguments(A "SANITIZE;TSAN" "DIR" "DEPS;LABELS" ${ARGN})
    if(NOT QUENLOW_BUILD_TESTS)
        return()
    endif()
    if(QUENLOW_SANITIZE STREQUAL "address" AND NOT A_SANITIZE)
        return()
    endif()
    if(QUENLOW_SANITIZE STREQUAL "thread" AND NOT A_TSAN)
        return()
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "/fakes/")
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} quenlow_test_fakes GTest::gtest GTest::gtest_main GTest::gmock)
    quenlow_set_warnings(${name})
    quenlow_precompile(${name} TESTS DEPS ${A_DEPS})
    set(labels ${A_LABELS})
    if(A_SANITIZE AND QUENLOW_SANITIZE STREQUAL "address")
        list(APPEND labels sanitize)
        add_dependencies(sanitized_tests ${name})
    endif()
    if(A_TSAN AND QUENLOW_SANITIZE STREQUAL "thread")
        list(APPEND labels tsan)
        add_dependencies(tsan_tests ${name})
    endif()
    # An empty LABELS value would vanish from the list and turn TIMEOUT into a label.
    if(labels)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 300 LABELS "${labels}")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
endfunction()

# quenlow_bench(NAME SOURCES ... DEPS ...)
function(quenlow_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
    quenlow_set_warnings(${name})
endfunction()
