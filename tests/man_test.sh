#!/usr/bin/env bash
# The manual pages render with no warning: mandoc's lint at every level, and man with groff's
# warnings on as lintian runs it. Skipped (status 77) where mandoc or man is missing.
set -uo pipefail
source=$1
for tool in mandoc man; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

passed=0
failed=0
for page in "$source"/docs/man/*.1; do
  for run in lint render; do
    # Any message fails the page: mandoc's lint prints nothing else, and the rendered page itself
    # goes to /dev/null.
    if [ $run = lint ]; then
      messages=$(mandoc -T lint "$page" 2>&1)
    else
      messages=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    fi
    if [ -z "$messages" ]; then
      passed=$((passed + 1))
    else
      echo "FAIL: $run $(basename "$page"):"
      echo "$messages"
      failed=$((failed + 1))
    fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
