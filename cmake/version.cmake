# The version the program and its package carry: from the repository when there is one
# ("1.0.23" on a tag v1.0.23, "1.0.23+5.g3a9dd98" five commits later or with no tag),
# else the project's own.
set(TESSALY_VERSION "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --match "v[0-9]*" --long
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE describeFailed)
    if(NOT describeFailed AND described MATCHES "^v([0-9][^-]*)-([0-9]+)-(g[0-9a-f]+)$")
        set(TESSALY_VERSION "${CMAKE_MATCH_1}")
        if(NOT CMAKE_MATCH_2 STREQUAL "0")
            string(APPEND TESSALY_VERSION "+${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
    else()
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short HEAD
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE head
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE headFailed)
        if(NOT headFailed AND head)
            set(TESSALY_VERSION "${PROJECT_VERSION}+g${head}")
        endif()
    endif()
    # A new commit or tag configures again, so the version never lags behind.
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE gitDir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(gitDir AND EXISTS "${gitDir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${gitDir}/logs/HEAD")
    endif()
endif()
message(STATUS "Tessaly version ${TESSALY_VERSION}")
