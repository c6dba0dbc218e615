# The software canvas and its bitmap font, part of the game core.
target_sources(vorlix_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_table.cpp)
