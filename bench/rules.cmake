# Benchmarks of the puzzle rules: the game tick and the group scan on a full, chain-heavy well.
add_executable(bench_rules ${CMAKE_CURRENT_LIST_DIR}/rules_bench.cpp)
target_link_libraries(bench_rules PRIVATE vorlix_rules)
target_link_libraries(bench_rules PRIVATE benchmark::benchmark)
