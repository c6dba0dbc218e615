# Benchmarks of the puzzle rules: the game tick and the group scan on a full, chain-heavy well.
add_executable(bench_rules ${CMAKE_CURRENT_LIST_DIR}/rules_bench.cpp)
vorlix_link_front_end(bench_rules vorlix_headless)
target_link_libraries(bench_rules PRIVATE benchmark::benchmark)
