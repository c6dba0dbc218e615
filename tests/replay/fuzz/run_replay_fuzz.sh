#!/bin/sh
# Builds the replay reader's fuzz target from the core's libraries with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) in the fuzzers' build tree in the work folder,
# seeds it with recorded games, and runs it for a bounded time. It stops at its first finding.
#   run_replay_fuzz.sh SOURCE_DIR WORK_DIR SECONDS [libFuzzer options...]
set -eu
source_dir=$1
work_dir=$2
seconds=$3
shift 3
"$source_dir/tests/net/fuzz/configure_fuzz_tree.sh" "$source_dir" "$work_dir/build"
cmake --build "$work_dir/build" --target replay_fuzz replay_summary
mkdir -p "$work_dir/replay_corpus"
# Seeds: single games at each level with random keys.
for level in 0 1 2 3 4; do
    "$work_dir/build/tests/net/fuzz/replay_summary" --single $((level + 11)) $level \
        "$work_dir/replay_corpus/single-$level"
done
cd "$work_dir"
exec ./build/tests/net/fuzz/replay_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$@" replay_corpus
