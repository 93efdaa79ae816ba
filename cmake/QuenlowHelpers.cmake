# Shared build settings and the helpers every library folder uses.

set(QUENLOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter -Wno-missing-field-initializers)
# The test command's main tree builds with warnings as errors, so that a new warning stops it.
option(QUENLOW_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(QUENLOW_WARNINGS_AS_ERRORS)
    list(APPEND QUENLOW_WARNINGS -Werror)
endif()
if(QUENLOW_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns when a class in an included file derives from one in an anonymous namespace, as a test case does
    # from its file's fixture. A unity batch includes every source, so the warning would fire for each such test.
    list(APPEND QUENLOW_WARNINGS -Wno-subobject-linkage)
endif()

if(QUENLOW_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Use-after-return checks are off at run time unless ASAN_OPTIONS asks for them, and nothing here does; left
        # compiled in, they still add a fake-stack branch to every function with locals: a sixth of the tree's
        # compile time for no report.
        add_compile_options(-fsanitize-address-use-after-return=never)
    endif()
elseif(QUENLOW_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(QUENLOW_SANITIZE)
    message(FATAL_ERROR "QUENLOW_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Fuzz targets (fuzz/) need clang: the libraries carry libFuzzer's coverage hooks (quenlow_library adds them; test
# code goes without, which keeps it quick to compile), and only the targets link its driver.
option(QUENLOW_FUZZ "Build the libFuzzer targets in fuzz/ (clang, with QUENLOW_SANITIZE=address)" OFF)
if(QUENLOW_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT QUENLOW_SANITIZE STREQUAL "address")
        message(FATAL_ERROR "QUENLOW_FUZZ needs clang and QUENLOW_SANITIZE=address (CC=clang-14 CXX=clang++-14)")
    endif()
endif()

function(quenlow_set_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QUENLOW_WARNINGS}>)
endfunction()

# Test code compiles at -Og whatever the build type: it is built far more often than it runs, and -Og compiles it
# fastest while keeping it debuggable. The libraries under test keep the configured level, since that is what the
# tests check.
# In the AddressSanitizer tree (clang, libraries at -O0, or -O1 with the fuzz targets) it compiles at -O0: clang's
# -Og is -O1, which with the sanitizer's instrumentation doubles the time the test code takes to compile.
function(quenlow_test_code_options target)
    if(QUENLOW_SANITIZE STREQUAL "address")
        target_compile_options(${target} PRIVATE -O0)
    else()
        target_compile_options(${target} PRIVATE -Og)
    endif()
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

# quenlow_library(NAME DIR <dir> (INCLUDE_ROOT <root> | INCLUDE_AS <spelling>) [SOURCES ...] [DEPS ...]
#                 [PRIVATE_DEPS ...])
# A static library made of every .cpp below DIR except its tests/ folder, or of the SOURCES given. Its headers are
# found below INCLUDE_ROOT, or spelled "<INCLUDE_AS>/..." through a link to DIR in the build tree.
function(quenlow_library name)
    cmake_parse_arguments(A "" "DIR;INCLUDE_ROOT;INCLUDE_AS;EXCLUDE" "SOURCES;DEPS;PRIVATE_DEPS;DEFINES" ${ARGN})
    set(prefixMap)
    if(A_INCLUDE_AS)
        quenlow_include_link(${A_INCLUDE_AS} ${A_DIR} A_INCLUDE_ROOT)
        quenlow_include_link_map(${A_INCLUDE_AS} ${A_DIR} prefixMap)
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    if(A_SOURCES)
        set(srcs ${A_SOURCES})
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
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${QUENLOW_LIBRARY_UNITY_BATCH_SIZE})
    if(QUENLOW_FUZZ)
        # -O1 as the sanitizers advise: at -O0 the fuzz targets run several times slower (every template call and
        # check stays a call), far from the inputs a second a long fuzz run needs. The tests' own code stays -O0.
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link -O1)
    endif()
    target_include_directories(${name} PUBLIC ${A_INCLUDE_ROOT})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    target_compile_definitions(${name} PUBLIC ${A_DEFINES})
    target_compile_options(${name} PUBLIC ${prefixMap})
    quenlow_set_warnings(${name})
endfunction()

# quenlow_threaded_sources(<out-var> <header folder>... SOURCES <file>...)
# The sources that start a thread, or include (directly or through other headers of the folders) a header that
# does. The game starts every thread of its own through the console OS, which runs only under the test fixtures that
# start it, so a game test that reaches none of these runs on one thread, where ThreadSanitizer has nothing to see.
function(quenlow_threaded_sources outVar)
    cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
    set(starts "std::thread|std::jthread|std::async|pthread_create|osCreateThread|osStartThread")
    set(headers)
    foreach(folder ${A_UNPARSED_ARGUMENTS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.h)
        list(APPEND headers ${found})
    endforeach()
    set(threaded)
    foreach(header ${headers})
        file(STRINGS ${header} hit REGEX "${starts}" LIMIT_COUNT 1)
        if(hit)
            get_filename_component(base ${header} NAME)
            list(APPEND threaded ${base})
        endif()
    endforeach()
    # Headers that include a threaded header are threaded: repeat until a pass adds none (each pass adds at least
    # one, so this ends).
    set(grew TRUE)
    while(grew)
        set(grew FALSE)
        foreach(header ${headers})
            get_filename_component(base ${header} NAME)
            if(base IN_LIST threaded)
                continue()
            endif()
            file(STRINGS ${header} includes REGEX "^#include \"")
            foreach(line ${includes})
                string(REGEX REPLACE "^#include \"([^\"]*/)?([^\"/]+)\".*" "\\2" included "${line}")
                if(included IN_LIST threaded)
                    list(APPEND threaded ${base})
                    set(grew TRUE)
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(kept)
    foreach(src ${A_SOURCES})
        file(STRINGS ${src} hit REGEX "${starts}" LIMIT_COUNT 1)
        if(NOT hit)
            file(STRINGS ${src} includes REGEX "^#include \"")
            foreach(line ${includes})
                string(REGEX REPLACE "^#include \"([^\"]*/)?([^\"/]+)\".*" "\\2" included "${line}")
                if(included IN_LIST threaded)
                    set(hit TRUE)
                    break()
                endif()
            endforeach()
        endif()
        if(hit)
            list(APPEND kept ${src})
        endif()
    endforeach()
    set(${outVar} ${kept} PARENT_SCOPE)
endfunction()

# A machine with few cores runs the suites marked for the AddressSanitizer build there alone, not a second time in
# the plain build (tools/test.sh): compiling them twice would be a fifth of its whole run.
option(QUENLOW_SANITIZED_SUITES_ELSEWHERE "Leave the suites that the AddressSanitizer build runs out of this build" OFF)

# quenlow_tests(NAME DIR <dir> DEPS ... [SANITIZE] [TSAN] [TSAN_THREADED] [LABELS ...] [SHARDS <n>] [TIMEOUT <s>] [PER_CASE]
#               [ISOLATE <gtest pattern> <reason> ...])
# One GoogleTest executable from every .cpp below DIR, registered with CTest as one entry that runs the whole suite in
# one process, in shuffled order (gtest prints the seed; GTEST_RANDOM_SEED=<seed> repeats an order), or as SHARDS
# entries that split it (GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX). A case that cannot share a process runs in one of its
# own: ISOLATE names it (gtest filter pattern) with the reason; PER_CASE does that for every case (display tests).
# SANITIZE marks the suite for the AddressSanitizer build, TSAN for the ThreadSanitizer build;
# in a sanitizer build only the suites marked for it are made. TSAN_THREADED: the ThreadSanitizer build makes only
# the suite's sources that start threads (quenlow_threaded_sources).
function(quenlow_tests name)
    cmake_parse_arguments(A "SANITIZE;TSAN;TSAN_THREADED;PER_CASE" "DIR;SHARDS;TIMEOUT" "DEPS;LABELS;ISOLATE" ${ARGN})
    if(NOT QUENLOW_BUILD_TESTS)
        return()
    endif()
    if(QUENLOW_SANITIZE STREQUAL "address" AND NOT A_SANITIZE)
        return()
    endif()
    if(QUENLOW_SANITIZE STREQUAL "thread" AND NOT A_TSAN)
        return()
    endif()
    if(NOT QUENLOW_SANITIZE AND QUENLOW_SANITIZED_SUITES_ELSEWHERE AND A_SANITIZE)
        return()
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "/fakes/")
    if(A_TSAN_THREADED AND QUENLOW_SANITIZE STREQUAL "thread")
        quenlow_threaded_sources(srcs ${PROJECT_SOURCE_DIR}/tests/fakes ${A_DIR} SOURCES ${srcs})
    endif()
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${QUENLOW_TEST_UNITY_BATCH_SIZE})
    target_link_libraries(${name} PRIVATE ${A_DEPS} quenlow_test_fakes GTest::gtest GTest::gtest_main GTest::gmock)
    quenlow_set_warnings(${name})
    quenlow_test_code_options(${name})
    set(labels ${A_LABELS})
    if(A_SANITIZE AND QUENLOW_SANITIZE STREQUAL "address")
        list(APPEND labels sanitize)
        add_dependencies(sanitized_tests ${name})
    endif()
    if(A_TSAN AND QUENLOW_SANITIZE STREQUAL "thread")
        list(APPEND labels tsan)
        add_dependencies(tsan_tests ${name})
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set(properties TIMEOUT ${A_TIMEOUT})
    # An empty LABELS value would vanish from the list and turn the next property name into a label.
    if(labels)
        list(APPEND properties LABELS "${labels}")
    endif()
    # Display tests share one X server, where windows open at the same place and covered contents are lost: a
    # test that reads its window back from the screen would read another test's window. One at a time.
    if("display" IN_LIST labels)
        list(APPEND properties RESOURCE_LOCK x_display)
    endif()

    set(isolated)
    list(LENGTH A_ISOLATE isolateCount)
    math(EXPR pairs "${isolateCount} / 2")
    math(EXPR odd "${isolateCount} % 2")
    if(odd)
        message(FATAL_ERROR "${name}: ISOLATE takes a gtest pattern and the reason the cases need their own process")
    endif()
    foreach(i RANGE 1 ${pairs})
        if(pairs EQUAL 0)
            break()
        endif()
        math(EXPR at "(${i} - 1) * 2")
        list(GET A_ISOLATE ${at} pattern)
        list(APPEND isolated ${pattern})
    endforeach()
    list(JOIN isolated ":" isolatedFilter)

    if(A_PER_CASE)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
        return()
    endif()
    if(isolated)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${isolatedFilter}"
            TEST_PREFIX "${name}:" PROPERTIES ${properties})
        set(filter "--gtest_filter=-${isolatedFilter}")
    else()
        set(filter)
    endif()
    if(NOT A_SHARDS OR A_SHARDS LESS_EQUAL 1)
        add_test(NAME ${name} COMMAND ${name} --gtest_shuffle ${filter})
        set_tests_properties(${name} PROPERTIES ${properties})
        return()
    endif()
    math(EXPR lastShard "${A_SHARDS} - 1")
    foreach(shard RANGE ${lastShard})
        set(test "${name}.shard${shard}")
        add_test(NAME ${test} COMMAND ${name} --gtest_shuffle ${filter})
        set_tests_properties(${test} PROPERTIES ${properties}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
endfunction()

# quenlow_bench(NAME SOURCES ... DEPS ...)
function(quenlow_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
    quenlow_set_warnings(${name})
endfunction()
