#!/bin/sh
# Configures the fuzzers' build tree: the project with VORLIX_FUZZERS, built by clang, in which
# only the core's libraries, the fakes and the fuzz targets exist.
#   configure_fuzz_tree.sh SOURCE_DIR BUILD_DIR
# CLANGXX and CLANG name the compilers (clang++-14 and clang-14 by default).
set -eu
source_dir=$1
build_dir=$2
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DVORLIX_FUZZERS=ON \
    -DCMAKE_CXX_COMPILER="${CLANGXX:-clang++-14}" -DCMAKE_C_COMPILER="${CLANG:-clang-14}" >/dev/null
