# Sourced by the shell tests: `check NAME yes|no` counts one result and prints the name of a
# failed one; `finish` prints the counts and ends the test, failed when any check failed.
passed=0
failed=0
check() {
  if [ "$2" = yes ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $1"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
