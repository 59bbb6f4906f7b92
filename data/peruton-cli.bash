# bash completion for peruton-cli: its options, the words of --sort, --only, --fail-on and
# --sums, and file names elsewhere.
_peruton_cli() {
  local cur prev words cword split
  # ":" stays inside a word, so "--sort name:d" completes as one word.
  _init_completion -s -n : || return

  local kinds="mismatch match unrecognised error missing disguised"
  case $prev in
    --fourcc | --drivers | --files-from | --files0-from)
      _filedir
      return
      ;;
    -j | --jobs | --expect)
      return
      ;;
    --sums)
      # Only as --sums=STYLE: a blank after --sums starts a FILE.
      if $split; then
        COMPREPLY=($(compgen -W "gnu bsd sfv" -- "$cur"))
        return
      fi
      ;;
    --sort)
      local columns="name size ext description hash result"
      if [[ $cur == *:* ]]; then
        COMPREPLY=($(compgen -P "${cur%%:*}:" -W "asc desc" -- "${cur#*:}"))
        __ltrim_colon_completions "$cur"
      else
        COMPREPLY=($(compgen -W "$columns" -- "$cur"))
      fi
      return
      ;;
    --only | --fail-on)
      # A comma-separated list: complete its last word, keeping the ones before.
      local last=${cur##*,}
      COMPREPLY=($(compgen -P "${cur%"$last"}" -W "$kinds" -- "$last"))
      compopt -o nospace
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--json --csv --csv-raw --summary --dump --raw-dump -r --recursive -j
      --jobs --sort --only --fail-on --content --no-content --explain --files-from --files0-from
      --md5 --crc16 --crc32 --hash --sha1 --sha256 --sha512 --sums -c --check --quiet --status
      -w --warn --strict --ignore-missing --expect --fourcc --drivers --help -h
      --version --" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _peruton_cli peruton-cli
