# frame_dump: renders the game's screens to PNG files for a person to look at.
find_package(PNG ${VORLIX_DEVELOPER_PART})
if(NOT PNG_FOUND)
    message(STATUS "libpng not found: frame_dump is not built")
    return()
endif()
add_executable(frame_dump ${CMAKE_CURRENT_LIST_DIR}/frame_dump.cpp)
target_link_libraries(frame_dump PRIVATE vorlix_view PNG::PNG)
