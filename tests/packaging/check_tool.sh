#!/usr/bin/env bash
# Runs a check whose tool may be missing: skips (exit 77) with the Debian package to install when
# the tool is not found, otherwise runs the command and fails on any error it reports.
#
# Usage: check_tool.sh DEBIAN_PACKAGE TOOL COMMAND...
#   TOOL is looked for on PATH; COMMAND runs as given. appstreamcli's warnings and notes are shown
#   and pass; its errors fail, as do lintian's and the other tools' failures.
set -uo pipefail
package=$1 tool=$2
shift 2
if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian package $package, in scripts/packages/package.txt)"
    exit 77
fi
if [ "$1" = appstreamcli ]; then
    output=$("$@" 2>&1)
    echo "$output"
    if grep -q '^E:' <<<"$output"; then
        exit 1
    fi
    exit 0
fi
exec "$@"
