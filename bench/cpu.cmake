# The computer opponent: the search's time per decision, and the tournament of its strengths.
add_executable(bench_cpu ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
target_link_libraries(bench_cpu PRIVATE vorlix_duel benchmark::benchmark)

add_executable(cpu_tournament ${CMAKE_CURRENT_LIST_DIR}/cpu_tournament.cpp)
target_link_libraries(cpu_tournament PRIVATE vorlix_duel)
