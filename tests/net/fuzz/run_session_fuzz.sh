#!/bin/sh
# Builds the fuzz target of the whole game core from its libraries with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer), in a build tree of its own in the work folder,
# and runs it for a bounded time. It stops at its first finding.
#   run_session_fuzz.sh SOURCE_DIR WORK_DIR SECONDS [libFuzzer options...]
set -eu
source_dir=$1
work_dir=$2
seconds=$3
shift 3
"$source_dir/tests/net/fuzz/configure_fuzz_tree.sh" "$source_dir" "$work_dir/build"
cmake --build "$work_dir/build" --target session_fuzz
mkdir -p "$work_dir/session_corpus"
# Seeds: a server that accepts a client, both choose, bytes of a game arrive, a loss is answered
# by a score report that goes out in two parts; a client whose connection is refused while a new
# one is made in its box; a server started from the command line that is left, and a program
# that ends and starts again.
printf '\010\010\001\001\001\006\000\007\001\015\200\001\004\003\010\040\000\000\000\001\000\000\000\015\200\000\007\012\015\003\044\000\004\000\000\001\000\000\000\002\000\000\000\003\000\000\000\004\000\000\000\005\000\000\000\006\000\000\000\007\000\000\000\010\000\000\000\003\010\010\000\000\000\144\000\000\000\015\200\013\000\015\200\000\007' \
    >"$work_dir/session_corpus/server"
printf '\010\010\011\001\002\011\002\007\001\015\200\010\021\001\002\007\001\015\200\003\010\040\000\000\000\002\000\000\000\015\200\001\004' \
    >"$work_dir/session_corpus/client"
printf '\110\006\000\007\001\015\200\001\003\002\006\001\000' >"$work_dir/session_corpus/start"
cd "$work_dir"
exec ./build/tests/net/fuzz/session_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$@" session_corpus
