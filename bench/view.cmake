# bench_view: the cost of the busiest frame, and of frames in play, against a plain fill and copy of
# the buffer and the C library's fill and copy. It is its own front end, presenting as the desktop
# ones do, so only the view is linked.
add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/view_baseline.cpp)
target_link_libraries(bench_view PRIVATE vorlix_view benchmark::benchmark)
# The benchmark counts allocations by replacing operator new; g++ misreads the matching delete.
target_compile_options(bench_view PRIVATE -Wno-mismatched-new-delete)
# The baselines are placed alike in every build: a loop that happens to straddle a 64-byte
# boundary runs much slower, and would make any frame look cheap beside it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/view_baseline.cpp
                            PROPERTIES COMPILE_OPTIONS "-falign-functions=64;-falign-loops=64")
