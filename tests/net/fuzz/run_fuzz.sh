#!/bin/sh
# Builds the receive path's fuzz target from the core's libraries with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer), in a build tree of its own in the work folder,
# and runs it for a bounded time. It stops at its first finding.
#   run_fuzz.sh SOURCE_DIR WORK_DIR SECONDS [libFuzzer options...]
set -eu
source_dir=$1
work_dir=$2
seconds=$3
shift 3
"$source_dir/tests/net/fuzz/configure_fuzz_tree.sh" "$source_dir" "$work_dir/build"
cmake --build "$work_dir/build" --target receive_fuzz
mkdir -p "$work_dir/corpus"
# A seed: choosing on level selection, a score report split over two reads, heights, a loss.
printf '\001\010\040\000\000\000\003\000\000\000\005\000\001\000\000\100\014\000\000\000\004\000\000\000\044\000\004\000\000\001\000\000\000\002\000\000\000\003\000\000\000\004\000\000\000\005\000\000\000\006\000\000\000\007\000\000\000\010\000\000\000\010\010\000\000\000\011\000\000\000' \
    >"$work_dir/corpus/seed"
cd "$work_dir"
exec ./build/tests/net/fuzz/receive_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$@" corpus
