#!/usr/bin/env bash
# The bash completion of peruton-cli: each row is a command line as typed, the words bash splits
# it into (COMP_WORDBREAKS splits at "=" and ":"), and the completions expected for its last word.
# Then: every option that peruton-cli --help names is completed.
set -uo pipefail
source_dir=$1
cli=$2
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "SKIP: bash-completion is not installed ($bash_completion)"
  exit 77
fi
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=../data/peruton-cli.bash
source "$source_dir/data/peruton-cli.bash"
# compopt works only while bash completes a line; here it is recorded instead.
compopt() { options_set+=("$*"); }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/fourcc.txt" "$dir/fourcc-old.txt" "$dir/other"

# complete LINE WORD... : runs the completion of LINE, split into the WORDs, and prints the sorted
# completions on one line.
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  options_set=()
  _peruton_cli peruton-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

passed=0
failed=0
check() {
  local name=$1 expected=$2 actual=$3
  if [ "$actual" = "$expected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: expected [$expected], got [$actual]"
    failed=$((failed + 1))
  fi
}

check "options" "--jobs --json" "$(complete_line 'peruton-cli --j' peruton-cli --j)"
check "sort column" "description" "$(complete_line 'peruton-cli --sort d' peruton-cli --sort d)"
check "sort direction after a colon" "desc" \
  "$(complete_line 'peruton-cli --sort name:d' peruton-cli --sort name : d)"
check "sort with =" "ext" "$(complete_line 'peruton-cli --sort=e' peruton-cli --sort = e)"
check "only kinds" "mismatch missing" "$(complete_line 'peruton-cli --only mis' peruton-cli --only mis)"
check "only: the last of a list" "mismatch,error" \
  "$(complete_line 'peruton-cli --only mismatch,e' peruton-cli --only mismatch,e)"
check "fail-on with =" "unrecognised" \
  "$(complete_line 'peruton-cli --fail-on=unr' peruton-cli --fail-on = unr)"
check "fourcc takes a file" "$dir/fourcc-old.txt $dir/fourcc.txt" \
  "$(complete_line "peruton-cli --fourcc $dir/fo" peruton-cli --fourcc "$dir/fo")"
check "a FILE argument" "$dir/other" \
  "$(complete_line "peruton-cli --json $dir/ot" peruton-cli --json "$dir/ot")"
check "jobs takes a number" "" "$(complete_line 'peruton-cli -j ' peruton-cli -j '')"
check "sums styles after =" "bsd" "$(complete_line 'peruton-cli --sums=b' peruton-cli --sums = b)"
check "a FILE after --sums" "$dir/other" \
  "$(complete_line "peruton-cli --sums $dir/ot" peruton-cli --sums "$dir/ot")"
check "expect takes a digest" "" "$(complete_line 'peruton-cli --expect ' peruton-cli --expect '')"
check "check options" "--check" "$(complete_line 'peruton-cli --che' peruton-cli --che)"

# The options the program's own help names, long and short.
completed=" $(complete_line 'peruton-cli -' peruton-cli -) "
help=$("$cli" --help) || { echo "FAIL: $cli --help"; exit 1; }
for option in $(grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' <<<"$help" | tr -d ' ,' | sort -u); do
  check "$option from --help is completed" "yes" "$([[ $completed == *" $option "* ]] && echo yes)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
