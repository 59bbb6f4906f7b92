#!/usr/bin/env bash
# peruton-cli's checksum files against the tools people check them with. --sums writes what
# sha256sum -c, md5sum -c and cksfv read back as OK; --check answers a table of checksum files
# (good, bad digests, missing files, malformed lines, escaped names, CR LF ends, no final
# newline, ...) with the same verdict lines and exit status as sha256sum -c or md5sum -c, under
# each of its answering options. Skipped (status 77) where a tool is missing.
set -uo pipefail
cli=$1
for tool in sha256sum md5sum cksfv; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir sub
printf 'abc' >a.txt
printf '123456789' >'b c.txt'
printf '' >empty
head -c 300000 /dev/urandom >sub/big.bin
printf 'back' >'back\slash'
printf 'new' >'new
line'
printf 'lead' >' leading blank'

passed=0
failed=0
check() {
  local name=$1 expected=$2 actual=$3
  if [ "$actual" = "$expected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -20
    failed=$((failed + 1))
  fi
}

# --sums read back by the real tools: every line OK, status 0.
files=(a.txt 'b c.txt' empty sub/big.bin 'back\slash' 'new
line' ' leading blank')
"$cli" --sums --sha256 "${files[@]}" >gnu.sha256
check "--sums: sha256sum -c" "0 7" "$(sha256sum -c gnu.sha256 | grep -c ': OK$' | sed 's/^/0 /')"
check "--sums=gnu with --md5: md5sum -c" "0" "$("$cli" --sums --md5 "${files[@]}" >gnu.md5; md5sum -c --status gnu.md5; echo $?)"
check "--sums=bsd: sha256sum -c" "0" "$("$cli" --sums=bsd --sha256 "${files[@]}" >bsd; sha256sum -c --status bsd; echo $?)"
check "--sums=gnu as sha256sum writes it" "$(sha256sum "${files[@]}")" "$(cat gnu.sha256)"
check "--sums=bsd as sha256sum --tag writes it" "$(sha256sum --tag "${files[@]}")" "$(cat bsd)"
"$cli" --sums=sfv a.txt 'b c.txt' empty sub/big.bin ' leading blank' >all.sfv
check "--sums=sfv: cksfv -f" "0" "$(cksfv -q -f all.sfv >/dev/null; echo $?)"

# The table of checksum files, each checked by the tool named and by peruton-cli --check.
sum_a=$(sha256sum <a.txt | cut -d' ' -f1)
sum_b=$(sha256sum <'b c.txt' | cut -d' ' -f1)
sum_big=$(sha256sum <sub/big.bin | cut -d' ' -f1)
md5_a=$(md5sum <a.txt | cut -d' ' -f1)
bad=$(printf '%064d' 0)
upper_a=$(tr 'a-f' 'A-F' <<<"$sum_a")
cases=(
  "good|sha256sum|$sum_a  a.txt\n$sum_b  b c.txt\n$sum_big  sub/big.bin\n"
  "bad digest|sha256sum|$sum_a  a.txt\n$bad  b c.txt\n"
  "missing file|sha256sum|$sum_a  a.txt\n$sum_b  not-there\n"
  "only missing|sha256sum|$sum_b  not-there\n"
  "folder|sha256sum|$sum_a  a.txt\n$sum_b  sub\n"
  "malformed lines|sha256sum|garbage\n$sum_a  a.txt\n${sum_a:1}  a.txt\n$sum_a\n"
  "only malformed|sha256sum|garbage\n"
  "escaped names|sha256sum|$(sha256sum 'back\slash' 'new
line' | sed 's/$/\\n/' | tr -d '\n')"
  "CR LF ends|sha256sum|$sum_a  a.txt\r\n$sum_b  b c.txt\r\n"
  "no final newline|sha256sum|$sum_a  a.txt\n$sum_b  b c.txt"
  "comments and blank lines|sha256sum|# made by hand\n\n$sum_a  a.txt\n\n"
  "BSD tags|sha256sum|SHA256 (a.txt) = $sum_a\nSHA256 (b c.txt) = $bad\n"
  "binary mark|sha256sum|$sum_a *a.txt\n"
  "one blank|sha256sum|$sum_a a.txt\n$sum_b b c.txt\n"
  "one blank after two|sha256sum|$sum_a  a.txt\n$sum_b b c.txt\n"
  "upper-case hex|sha256sum|$upper_a  a.txt\n"
  "leading blank in name|sha256sum|$(sha256sum ' leading blank' | tr -d '\n')\n"
  "empty file|sha256sum|"
  "md5 good and bad|md5sum|$md5_a  a.txt\n$(printf '%032d' 1)  empty\n"
)
options=("" --quiet --status --strict --ignore-missing --warn)
for row in "${cases[@]}"; do
  IFS='|' read -r name tool content <<<"$row"
  printf "$content" >sums
  for option in "${options[@]}"; do
    # shellcheck disable=SC2086
    expected=$("$tool" -c $option sums 2>/dev/null; echo "status $?")
    # shellcheck disable=SC2086
    actual=$("$cli" --check $option sums 2>/dev/null; echo "status $?")
    check "$name ${option:-(no option)}" "$expected" "$actual"
  done
  # The checksum file from standard input.
  expected=$("$tool" -c - <sums 2>/dev/null; echo "status $?")
  actual=$("$cli" --check - <sums 2>/dev/null; echo "status $?")
  check "$name from standard input" "$expected" "$actual"
done

# Names are taken relative to the current folder, as sha256sum takes them, not the checksum
# file's folder.
printf '%s  big.bin\n' "$sum_big" >sub/SHA256SUMS
expected=$(sha256sum -c sub/SHA256SUMS 2>/dev/null; echo "status $?")
check "relative to the current folder" "$expected" \
  "$("$cli" --check sub/SHA256SUMS 2>/dev/null; echo "status $?")"
check "from the checksum file's folder" "big.bin: OK status 0" \
  "$(cd sub && "$cli" --check SHA256SUMS | tr '\n' ' '; echo "status $?")"

# Two checksum files of different algorithms in one run, and a mixed one.
printf '%s  a.txt\n' "$md5_a" >MD5SUMS
printf '%s  a.txt\n' "$sum_a" >SHA256SUMS
printf '%s  a.txt\nSHA256 (b c.txt) = %s\nempty 00000000\n' "$md5_a" "$sum_b" >mixed
check "several checksum files" "a.txt: OK a.txt: OK status 0" \
  "$("$cli" --check MD5SUMS SHA256SUMS | tr '\n' ' '; echo "status $?")"
check "a mixed checksum file" "a.txt: OK b c.txt: OK empty: OK status 0" \
  "$("$cli" --check mixed | tr '\n' ' '; echo "status $?")"
check "a checksum file that is not there" "status 1" \
  "$("$cli" --check no-such-file 2>/dev/null; echo "status $?")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
