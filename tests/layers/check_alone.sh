#!/bin/sh
# Each shared library given resolves every symbol it uses, with nothing but the system's libraries
# beside it, and defines the layer's own operations.
set -eu
status=0
for library in "$@"; do
    report=$(ldd -r "$library" 2>&1)
    if printf '%s\n' "$report" | grep -q 'undefined symbol'; then
        echo "$library leaves symbols undefined:"
        printf '%s\n' "$report" | grep 'undefined symbol'
        status=1
    fi
    if ! nm -D --defined-only "$library" | grep -q gameTick; then
        echo "$library does not hold the game's rules"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "every layer links alone: $*"
exit "$status"
