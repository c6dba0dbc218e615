# Benchmarks of the window's handlers: one timer message (tick and whole frame) and one key release
# with the repaint it asks for, as the headless front end delivers them.
add_executable(bench_shell ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp)
target_link_libraries(bench_shell PRIVATE vorlix_headless)
target_link_libraries(bench_shell PRIVATE benchmark::benchmark)
