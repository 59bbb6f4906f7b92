#!/usr/bin/env bash
# The manual pages render with no warning: mandoc's lint at every level, and man with groff's
# warnings on as lintian runs it; given peruton-cli, every option its --help names is in its
# manual page. Skipped (status 77) where mandoc or man is missing.
set -uo pipefail
source=$1
cli=${2:-}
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
if [ -n "$cli" ]; then
  help=$("$cli" --help) || { echo "FAIL: $cli --help"; exit 1; }
  for option in $(grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' <<<"$help" | tr -d ' ,' | sort -u); do
    # The page writes each hyphen of an option as \-.
    if grep -qF -- "${option//-/\\-}" "$source/docs/man/peruton-cli.1"; then
      passed=$((passed + 1))
    else
      echo "FAIL: $option from --help is not in peruton-cli.1"
      failed=$((failed + 1))
    fi
  done
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
