# Installs the build into a fresh prefix and checks that the desktop entry starts the installed
# program by its full path, its practice action included, with the computer opponent beside it. Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(entry "${PREFIX}/share/applications/org.vorlix_k8.vorlix.desktop")
file(STRINGS "${entry}" exec_lines REGEX "^(Try)?Exec=")
set(program "${PREFIX}/bin/vorlix")
if(NOT exec_lines STREQUAL "TryExec=${program};Exec=${program} %f;Exec=${program} --practice")
    message(FATAL_ERROR "${entry}: expected TryExec ${program} and Exec ${program} %f, then the "
                        "practice action's Exec ${program} --practice, found: ${exec_lines}")
endif()
file(STRINGS "${entry}" mime_lines REGEX "^MimeType=")
# The line's closing ";" reads as a list's separator here.
if(NOT mime_lines MATCHES "^MimeType=application/x-vorlix-replay\\\\?;?$")
    message(FATAL_ERROR "${entry}: expected the replay files' MimeType, found: ${mime_lines}")
endif()
if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
    message(FATAL_ERROR "the desktop entry names ${program}, which was not installed")
endif()
if(NOT EXISTS "${PREFIX}/bin/vorlix-cpu" OR IS_DIRECTORY "${PREFIX}/bin/vorlix-cpu")
    message(FATAL_ERROR "the practice action needs ${PREFIX}/bin/vorlix-cpu, which was not installed")
endif()
if(NOT EXISTS "${PREFIX}/share/icons/hicolor/32x32/apps/org.vorlix_k8.vorlix.png")
    message(FATAL_ERROR "the desktop entry's icon was not installed")
endif()
