# bare_window: a bare GTK window that answers a key with two filled rectangles, measured by
# bench/gtk_measure.py beside the game as the display's and the toolkit's own cost.
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(BARE_WINDOW_GTK IMPORTED_TARGET gtk+-3.0 x11)
endif()
if(BARE_WINDOW_GTK_FOUND)
    add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
    target_link_libraries(bare_window PRIVATE PkgConfig::BARE_WINDOW_GTK)
endif()
