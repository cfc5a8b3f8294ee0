# The target update-runs, which brings every expected run up to date with
# what the programs print now: the programs' dialogues, the labs' cases and
# the examples of their pages, and the examples of the README, the guide and
# the manual pages. The tests that check them are run to update them
# instead: each leaves what it would rewrite in a folder, cmake/update.cmake
# then applies it all, or nothing where one of them refused a run, and the
# tests run once more on the result. Run by hand after a change to a
# program (cmake --build build/test --target update-runs); no build and no
# test run does it.
set(pending ${PROJECT_BINARY_DIR}/update-runs)
set(updating ${CMAKE_COMMAND} -E env DEMOS_UPDATE=${pending} ${CMAKE_CROSSCOMPILING_EMULATOR})
get_property(programs GLOBAL PROPERTY DEMOS_PROGRAMS)
add_custom_target(
    update-runs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pending}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pending}
    COMMAND ${updating} $<TARGET_FILE:suite_test> --gtest_brief=1
            --gtest_filter=Suite.EveryDialogueRunsAsWritten
    COMMAND ${updating} $<TARGET_FILE:docs_test> --gtest_brief=1
            --gtest_filter=Documents.*ExamplesComeOutAsShown:Documents.ModuleExamplesBuildAndAnswerAsShown
    COMMAND ${updating} $<TARGET_FILE:labs_test> --gtest_brief=1
            --gtest_filter=Labs/Lab.FailsOnTheProgramAndPassesWithItsSolution/*
    COMMAND ${CMAKE_COMMAND} -D PENDING=${pending} -P ${PROJECT_SOURCE_DIR}/cmake/update.cmake
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${PROJECT_BINARY_DIR} --output-on-failure
            -R "^(Suite\\.EveryDialogueRunsAsWritten|Documents\\.|Labs/)"
    DEPENDS suite_test docs_test labs_test lab-check ${programs} rectang
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    USES_TERMINAL VERBATIM)
