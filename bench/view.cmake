# bench_view: the cost of the busiest frame against a plain fill and copy of the buffer. It is its
# own front end, presenting as the desktop ones do, so only the view is linked.
add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(bench_view PRIVATE vorlix_view benchmark::benchmark)
# The benchmark counts allocations by replacing operator new; g++ misreads the matching delete.
target_compile_options(bench_view PRIVATE -Wno-mismatched-new-delete)
