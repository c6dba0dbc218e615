#!/bin/sh
# Builds the fuzz target of the whole program core under the headless front end with clang
# (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a bounded time.
# It stops at its first finding.
#   run_session_fuzz.sh SOURCE_DIR GENERATED_DIR WORK_DIR SECONDS [libFuzzer options...]
#   GENERATED_DIR: a CMake build's folder of files made at configure time (shell/version.h), such
#   as build/test/generated
set -eu
source_dir=$1
generated_dir=$2
work_dir=$3
seconds=$4
shift 4
compiler=${CLANGXX:-clang++-14}
mkdir -p "$work_dir/session_corpus"
"$compiler" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$source_dir" -I"$generated_dir" \
    "$source_dir/tests/net/fuzz/session_fuzz.cpp" \
    "$source_dir/net/codec.cpp" "$source_dir/net/link.cpp" \
    "$source_dir/rules/levels.cpp" \
    "$source_dir/rules/moves.cpp" "$source_dir/rules/matching.cpp" "$source_dir/rules/tick.cpp" \
    "$source_dir/shell/session.cpp" "$source_dir/shell/versus.cpp" "$source_dir/shell/connection.cpp" \
    "$source_dir/shell/event_log.cpp" "$source_dir/shell/flow.cpp" "$source_dir/shell/options.cpp" \
    "$source_dir/platform/main_window.cpp" "$source_dir/platform/start_connection.cpp" \
    "$source_dir/view/view.cpp" "$source_dir/view/well.cpp" \
    "$source_dir/platform/headless/headless.cpp" "$source_dir/platform/headless/headless_loop.cpp" \
    -o "$work_dir/session_fuzz"
# Seeds: a server that accepts a client, both choose, bytes of a game arrive, a partial send; a
# client whose connection is refused while a new one is made in its box.
printf '\000\010\001\001\001\000\000\006\000\001\004\000\012\005\003\010\040\000\000\000\001\000\000\000\000\010\012\041\000\003\001\000\003\044\000\004\000\000\001\000\000\000\002\000\000\000\003\000\000\000\004\000\000\000\005\000\000\000\006\000\000\000\007\000\000\000\010\000\000\000\013\000\000\004' \
    >"$work_dir/session_corpus/server"
printf '\000\010\002\001\002\011\002\010\002\001\002\007\003\000\001\007\001\015\000\001\004' \
    >"$work_dir/session_corpus/client"
cd "$work_dir"
exec ./session_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$@" session_corpus
