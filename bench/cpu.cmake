# The computer opponent: the search's time per decision, and the tournament of its strengths with
# a rival beam search built for it alone.
add_executable(bench_cpu ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
target_link_libraries(bench_cpu PRIVATE vorlix_duel benchmark::benchmark)

add_executable(cpu_tournament ${CMAKE_CURRENT_LIST_DIR}/cpu_tournament.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/beam_player.cpp)
target_include_directories(cpu_tournament PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(cpu_tournament PRIVATE vorlix_duel)
