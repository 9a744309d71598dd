# Writes the header that names this build: the project's version and the commit it was built from. Run at every
# build (see src/settings/CMakeLists.txt); the header is rewritten only when its text changes, so an unchanged
# commit recompiles nothing. Outside a git checkout the commit is left empty and shown as unknown.
#   cmake -DSOURCE_DIR=… -DOUTPUT=… -DVERSION=… -P BuildInfo.cmake
find_package(Git QUIET)
set(commit "")
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        set(commit "")
    endif()
endif()
set(text "#pragma once\n\n// Generated at build time by cmake/BuildInfo.cmake.\n#define FORVALE_VERSION \"${VERSION}\"\n#define FORVALE_BUILD \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
