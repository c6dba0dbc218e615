# Benchmarks of the versus link: the receive path and a loopback round trip between two copies.
add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp
                         ${CMAKE_SOURCE_DIR}/tests/net/loopback_peer.cpp
                         ${CMAKE_SOURCE_DIR}/tests/net/copy_under_test.cpp)
target_include_directories(bench_net PRIVATE ${CMAKE_SOURCE_DIR}/tests/net)
target_link_libraries(bench_net PRIVATE vorlix_headless)
target_link_libraries(bench_net PRIVATE benchmark::benchmark)
