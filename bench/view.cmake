# bench_view: the cost of the busiest frame against a plain fill and copy of the buffer.
add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
vorlix_link_front_end(bench_view vorlix_headless)
target_link_libraries(bench_view PRIVATE benchmark::benchmark)
# The benchmark counts allocations by replacing operator new; g++ misreads the matching delete.
target_compile_options(bench_view PRIVATE -Wno-mismatched-new-delete)
