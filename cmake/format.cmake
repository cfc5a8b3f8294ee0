# Checks or fixes the layout of every C and C++ source of the tree with
# clang-format, by the rules of .clang-format:
#
#   cmake -P cmake/format.cmake             rewrites the files that differ
#   cmake -D CHECK=ON -P cmake/format.cmake names them and fails, as CI does
#
# The build's targets format and check-format run it. CI checks with
# clang-format 14, Debian 12's; another version may lay out a few lines
# otherwise, and says so here.

cmake_minimum_required(VERSION 3.25)
get_filename_component(top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT version MATCHES "version 14\\.")
    message(NOTICE "${version}: CI checks with clang-format 14, which may lay out a few lines "
                   "otherwise")
endif()

file(GLOB_RECURSE sources RELATIVE ${top} ${top}/*.cpp ${top}/*.h ${top}/*.c)
list(FILTER sources EXCLUDE REGEX "^(build|\\.git)/")
list(SORT sources)
if(CHECK)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                    WORKING_DIRECTORY ${top} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Some sources are not laid out as .clang-format says: "
                            "cmake --build BUILD --target format rewrites them")
    endif()
else()
    execute_process(COMMAND ${CLANG_FORMAT} -i ${sources} WORKING_DIRECTORY ${top}
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
