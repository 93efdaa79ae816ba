# The supported ROM dump's SHA-1: that of the image the game's data tables were generated from, so it comes with
# them (see the README), never from the user's own file. Empty builds a program that refuses every ROM; anything
# else but exactly 40 hex digits stops the configuration, and the cache goes back to the last value accepted, so
# that the next configure does not meet the bad one again.
# Sets `outVar` to the accepted digest in lower case.
function(quenlow_rom_sha1 outVar)
    set(QUENLOW_ROM_SHA1 "" CACHE STRING "SHA-1 of the image the data tables were generated from: 40 hex digits")
    string(LENGTH "${QUENLOW_ROM_SHA1}" length)
    if(NOT length EQUAL 0 AND (NOT length EQUAL 40 OR NOT QUENLOW_ROM_SHA1 MATCHES "^[0-9a-fA-F]+$"))
        set(bad "${QUENLOW_ROM_SHA1}")
        set(QUENLOW_ROM_SHA1 "${QUENLOW_ROM_SHA1_ACCEPTED}" CACHE STRING
            "SHA-1 of the image the data tables were generated from: 40 hex digits" FORCE)
        message(FATAL_ERROR "QUENLOW_ROM_SHA1 must be exactly 40 hex digits (the SHA-1 of the image the data tables were generated from), not '${bad}'")
    endif()
    set(QUENLOW_ROM_SHA1_ACCEPTED "${QUENLOW_ROM_SHA1}" CACHE INTERNAL "")
    string(TOLOWER "${QUENLOW_ROM_SHA1}" lower)
    set(${outVar} "${lower}" PARENT_SCOPE)
endfunction()
