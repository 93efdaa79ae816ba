# The ROM digest setting as a user meets it: a scratch project takes QUENLOW_ROM_SHA1 the way the program's build
# does; every value but 40 hex digits stops the configuration, and none of them stays in the cache.
# Run with -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P.
set(project "${WORK_DIR}/project")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${project}")
file(WRITE "${project}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.20)\n"
    "project(digest NONE)\n"
    "include(\"${SOURCE_DIR}/cmake/QuenlowRomDigest.cmake\")\n"
    "quenlow_rom_sha1(lower)\n"
    "file(WRITE \"\${CMAKE_BINARY_DIR}/digest.txt\" \"\${lower}\")\n")

set(failures 0)
macro(fail text)
    message(SEND_ERROR "${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

# Configures with the extra arguments; sets ok, errorText and digest (what the build would compile in).
macro(configure_with)
    file(REMOVE "${build}/digest.txt")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errorText)
    set(ok FALSE)
    if(result EQUAL 0)
        set(ok TRUE)
    endif()
    set(digest "<none>")
    if(EXISTS "${build}/digest.txt")
        file(READ "${build}/digest.txt" digest)
    endif()
endmacro()

set(good "0123456789ABCDEF0123456789abcdef01234567")
set(goodLower "0123456789abcdef0123456789abcdef01234567")

configure_with("-DQUENLOW_ROM_SHA1=${good}")
if(NOT ok)
    fail("a 40-digit value is refused: ${errorText}")
endif()
if(NOT digest STREQUAL goodLower)
    fail("the digest is not kept in lower case: ${digest}")
endif()

foreach(bad 0 OFF no xyz NOTFOUND 0123456789abcdef0123456789abcdef0123456 0123456789abcdef0123456789abcdef012345678
        0123456789abcdef0123456789abcdef0123456g)
    configure_with("-DQUENLOW_ROM_SHA1=${bad}")
    if(ok)
        fail("'${bad}' is accepted")
    endif()
    string(FIND "${errorText}" "QUENLOW_ROM_SHA1 must be exactly 40 hex digits" at)
    if(at EQUAL -1)
        fail("'${bad}' stops without the message: ${errorText}")
    endif()
    configure_with()
    if(NOT ok)
        fail("after '${bad}' a plain configure fails: ${errorText}")
    endif()
    if(NOT digest STREQUAL goodLower)
        fail("after '${bad}' the digest is '${digest}', not the one accepted before")
    endif()
endforeach()

configure_with("-DQUENLOW_ROM_SHA1=")
if(NOT ok OR NOT digest STREQUAL "")
    fail("an empty digest gives '${digest}': ${errorText}")
endif()

# A bad value in a fresh build folder leaves no digest behind either.
file(REMOVE_RECURSE "${build}")
configure_with("-DQUENLOW_ROM_SHA1=OFF")
if(ok)
    fail("OFF is accepted in a fresh folder")
endif()
configure_with()
if(NOT ok OR NOT digest STREQUAL "")
    fail("after OFF in a fresh folder a plain configure gives '${digest}': ${errorText}")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} checks failed")
endif()
