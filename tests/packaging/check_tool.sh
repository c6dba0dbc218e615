#!/usr/bin/env bash
# Runs a check whose tools may be missing: skips (exit 77) and names the Debian packages to install
# when a tool is not found, otherwise runs the command and fails on any warning or error it reports.
#
# Usage: check_tool.sh PACKAGE:TOOL... -- COMMAND...
#   Each TOOL is looked for on PATH; PACKAGE is the Debian package that brings it. appstreamcli's
#   notes are shown and pass, its warnings and errors fail whatever its exit status says; other
#   commands fail as they exit.
set -uo pipefail
missing=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    command -v "${1#*:}" >/dev/null || missing+=("$1")
    shift
done
shift
if [ ${#missing[@]} -gt 0 ]; then
    for need in "${missing[@]}"; do
        echo "SKIPPED: ${need#*:} is not installed (Debian package ${need%%:*})"
    done
    exit 77
fi
if [ "$1" = appstreamcli ]; then
    status=0
    output=$("$@" 2>&1) || status=$?
    echo "$output"
    if [ $status -ne 0 ] || grep -q '^[EW]:' <<<"$output"; then
        exit 1
    fi
    exit 0
fi
exec "$@"
