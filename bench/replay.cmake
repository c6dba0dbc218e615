# Benchmarks of replays: a minute of play's bytes, and the time to read and to open one.
add_executable(bench_replay ${CMAKE_CURRENT_LIST_DIR}/replay_bench.cpp)
target_link_libraries(bench_replay PRIVATE vorlix_game vorlix_cpu vorlix_test_fakes benchmark::benchmark)
