# round_trip: one message's round trip through a running copy of the game beside a raw TCP echo,
# run by bench/gtk_measure.py --round-trip.
add_executable(round_trip ${CMAKE_CURRENT_LIST_DIR}/round_trip.cpp)
