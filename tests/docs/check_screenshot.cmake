# Draws the game's screens with frame_dump into a fresh folder and compares one of them, byte for
# byte, with the committed screenshot. Run with -DFRAME_DUMP=... -DFRAMES=... -DSCREENSHOT=...
# -DFRAME=NAME (the picture FRAMES/NAME.png).
# A picture left by an earlier run must not stand in for one this run failed to write.
file(REMOVE_RECURSE "${FRAMES}")
execute_process(COMMAND "${FRAME_DUMP}" "${FRAMES}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "frame_dump ${FRAMES} failed: ${result}")
endif()
set(drawn "${FRAMES}/${FRAME}.png")
if(NOT EXISTS "${drawn}")
    message(FATAL_ERROR "frame_dump wrote no ${FRAME}.png")
endif()
if(NOT EXISTS "${SCREENSHOT}")
    message(FATAL_ERROR "${SCREENSHOT} is missing: copy ${drawn} there")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${drawn}" "${SCREENSHOT}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${SCREENSHOT} is not the picture frame_dump draws now (${drawn}): "
                        "look at both, and if the new one is right, copy it over the screenshot")
endif()
