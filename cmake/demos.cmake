# The build's own helpers, which every folder uses to define its targets.

# A manual page kept beside its source, installed in the section that its
# file name ends in.
function(add_manpage page)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${page}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    set_property(GLOBAL APPEND PROPERTY DEMOS_MANPAGES ${CMAKE_CURRENT_SOURCE_DIR}/${page})
endfunction()

# A program of the suite: one source unit, no C++ runtime, nothing but the C
# library at run time (--as-needed drops what the compiler driver adds anyway).
# The compiler's helpers come from the static libgcc: 32-bit ARM divides
# through them, and would otherwise need libgcc_s.so.1.
function(add_program name source)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE demos_common ${ARGN})
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
    target_link_options(${name} PRIVATE -Wl,--as-needed -static-libgcc)
    if(DEMOS_MUSL)
        demos_link_with_musl(${name})
    endif()
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_manpage(${name}.1)
    set_property(GLOBAL APPEND PROPERTY DEMOS_PROGRAMS ${name})
    # Where its source lies in the tree, for the labs' check, which builds it.
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    set_property(GLOBAL APPEND PROPERTY DEMOS_PROGRAM_SOURCES ${name}=${path})
endfunction()

# A GoogleTest executable that drives the named programs; they are built first.
function(add_demo_test name source)
    cmake_parse_arguments(ARG "" "" "PROGRAMS" ${ARGN})
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE testsupport GTest::gtest_main)
    if(ARG_PROGRAMS)
        add_dependencies(${name} ${ARG_PROGRAMS})
    endif()
    if(DEMOS_SANITIZE)
        target_compile_definitions(${name} PRIVATE DEMOS_SANITIZE=1)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()
