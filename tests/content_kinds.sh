#!/bin/sh
# Makes the content-type test's files with real tools, then runs the test over them.
#   content_kinds.sh CONTENT_TEST
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 "$(dirname "$0")/content_kinds.py" "$dir"
PERUTON_CONTENT_KINDS=$dir "$1" --gtest_filter='ContentKinds.*'
