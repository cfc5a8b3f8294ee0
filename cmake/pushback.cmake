# How many bytes of a buffer given to setvbuf the C library keeps for
# characters pushed back (common/streams.h sizes standard input's buffer by
# it): tried, not looked up by the library's name. pushback_room.c is built as
# the programs are, musl's options included, and run on the target machine,
# behind the emulator in a cross build. A value given as
# -DDEMOS_INPUT_PUSHBACK_ROOM=N takes the place of the trial.
#
# Sets input_pushback_room.

# Where nothing can be tried and the library is unknown: a room larger than
# any library is known to keep, so that a typed line's 4096 bytes still fit
# in what is left of the buffer.
set(pushback_room_unknown 64)

if(DEFINED CACHE{DEMOS_INPUT_PUSHBACK_ROOM})
    set(input_pushback_room ${DEMOS_INPUT_PUSHBACK_ROOM})
    message(STATUS "Room for pushed-back input: ${input_pushback_room} bytes, as given")
    return()
endif()

set(pushback_why "")
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(pushback_why "a cross build without an emulator cannot run it")
else()
    set(pushback_compile_options "")
    set(pushback_link_options "")
    if(DEMOS_MUSL)
        set(pushback_compile_options ${musl_c_compile_options})
        set(pushback_link_options ${musl_link_options})
    endif()
    try_run(DEMOS_PUSHBACK_RUN DEMOS_PUSHBACK_BUILT ${PROJECT_BINARY_DIR}/pushback_room
            ${CMAKE_CURRENT_LIST_DIR}/pushback_room.c
            COMPILE_DEFINITIONS ${pushback_compile_options}
            LINK_OPTIONS ${pushback_link_options}
            COMPILE_OUTPUT_VARIABLE pushback_build_report
            RUN_OUTPUT_VARIABLE pushback_output)
    if(NOT DEMOS_PUSHBACK_BUILT)
        set(pushback_why "it did not build:\n${pushback_build_report}")
    elseif(NOT DEMOS_PUSHBACK_RUN EQUAL 0 OR NOT pushback_output MATCHES "^([0-9]+)\n$")
        set(pushback_why "it failed (${DEMOS_PUSHBACK_RUN}): ${pushback_output}")
    else()
        set(input_pushback_room ${CMAKE_MATCH_1})
        message(STATUS "Room for pushed-back input: ${input_pushback_room} bytes, measured")
        return()
    endif()
endif()

# glibc, the one library that names itself, is known to keep none.
include(CheckSymbolExists)
check_symbol_exists(__GLIBC__ stdio.h DEMOS_C_LIBRARY_NAMES_GLIBC)
if(DEMOS_C_LIBRARY_NAMES_GLIBC)
    set(input_pushback_room 0)
    set(pushback_taken "glibc's 0 bytes")
else()
    set(input_pushback_room ${pushback_room_unknown})
    set(pushback_taken "${input_pushback_room} bytes, more than any library is known to keep")
endif()
message(WARNING "The C library's room for pushed-back input was not measured: ${pushback_why}. "
                "Taking ${pushback_taken}: the programs' read-ahead from a pipe may then "
                "differ from other builds'. -DDEMOS_INPUT_PUSHBACK_ROOM=N gives the "
                "library's own value.")
