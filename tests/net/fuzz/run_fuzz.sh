#!/bin/sh
# Builds the receive path's fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time. It stops at its first finding.
#   run_fuzz.sh SOURCE_DIR WORK_DIR SECONDS
set -eu
source_dir=$1
work_dir=$2
seconds=$3
compiler=${CLANGXX:-clang++-14}
mkdir -p "$work_dir/corpus"
"$compiler" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$source_dir" \
    "$source_dir/tests/net/fuzz/receive_fuzz.cpp" \
    "$source_dir/shell/versus.cpp" "$source_dir/net/codec.cpp" "$source_dir/net/link.cpp" \
    "$source_dir/shell/session.cpp" "$source_dir/rules/levels.cpp" \
    "$source_dir/rules/moves.cpp" "$source_dir/rules/matching.cpp" "$source_dir/rules/tick.cpp" \
    "$source_dir/shell/event_log.cpp" "$source_dir/shell/flow.cpp" \
    -o "$work_dir/receive_fuzz"
# A seed: choosing on level selection, a score report split over two reads, heights, a loss.
printf '\001\010\040\000\000\000\003\000\000\000\005\000\001\000\000\100\014\000\000\000\004\000\000\000\044\000\004\000\000\001\000\000\000\002\000\000\000\003\000\000\000\004\000\000\000\005\000\000\000\006\000\000\000\007\000\000\000\010\000\000\000\010\010\000\000\000\011\000\000\000' \
    >"$work_dir/corpus/seed"
cd "$work_dir"
exec ./receive_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
