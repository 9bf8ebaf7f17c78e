# The version the program and its package carry: from the repository when there is one, else
# the project's own. On a tag v1.0.23 it is "1.0.23"; N commits later "1.0.23+N.gHASH"; with no
# tag N counts the commits since the root commit. N keeps later builds sorting higher for dpkg,
# which the hash alone would not.
#   cmake -DSOURCE=DIR -DBASE=1.0.23 -P version.cmake   prints the version of the checkout in DIR
function(tessaly_version sourceDir base outVar)
    set(version "${base}")
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
        set(${outVar} "${version}" PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --match "v[0-9]*" --long --abbrev=7
                    WORKING_DIRECTORY "${sourceDir}" OUTPUT_VARIABLE described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE describeFailed)
    if(NOT describeFailed AND described MATCHES "^v([0-9][^-]*)-([0-9]+)-(g[0-9a-f]+)$")
        set(version "${CMAKE_MATCH_1}")
        if(NOT CMAKE_MATCH_2 STREQUAL "0")
            string(APPEND version "+${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
    else()
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                        WORKING_DIRECTORY "${sourceDir}" OUTPUT_VARIABLE count
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE countFailed)
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=7 HEAD
                        WORKING_DIRECTORY "${sourceDir}" OUTPUT_VARIABLE head
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE headFailed)
        if(NOT countFailed AND NOT headFailed AND count MATCHES "^[0-9]+$" AND head)
            math(EXPR sinceRoot "${count} - 1")
            set(version "${base}+${sinceRoot}.g${head}")
        endif()
    endif()
    set(${outVar} "${version}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    tessaly_version("${SOURCE}" "${BASE}" version)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
    return()
endif()

tessaly_version("${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}" TESSALY_VERSION)
find_package(Git QUIET)
if(GIT_FOUND)
    # A new commit or tag configures again, so the version never lags behind.
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE gitDir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(gitDir AND EXISTS "${gitDir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${gitDir}/logs/HEAD")
    endif()
endif()
message(STATUS "Tessaly version ${TESSALY_VERSION}")
