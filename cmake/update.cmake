# The last step of the build's target update-runs: applies what the tests,
# run to update, left in the folder PENDING. Each file that they rewrote is
# put in place, or none at all where one of them refused a run that no update
# can bring up to date.
if(NOT IS_DIRECTORY "${PENDING}")
    message(FATAL_ERROR "usage: cmake -D PENDING=FOLDER -P update.cmake")
endif()
if(EXISTS "${PENDING}/refused")
    file(READ "${PENDING}/refused" refused)
    message(FATAL_ERROR "The update changes no file: it cannot bring these runs up to date, "
                        "which show no output of a program that ran and ended:\n${refused}")
endif()
file(GLOB manifests "${PENDING}/*.manifest")
set(count 0)
foreach(manifest IN LISTS manifests)
    # Each line: the rewritten file's name in PENDING, a tab, the file's path.
    file(STRINGS "${manifest}" lines)
    foreach(line IN LISTS lines)
        string(FIND "${line}" "\t" tab)
        string(SUBSTRING "${line}" 0 ${tab} name)
        math(EXPR after "${tab} + 1")
        string(SUBSTRING "${line}" ${after} -1 file)
        file(COPY_FILE "${PENDING}/${name}" "${file}")
        message(STATUS "Brought up to date: ${file}")
        math(EXPR count "${count} + 1")
    endforeach()
endforeach()
message(STATUS "${count} files brought up to date")
