#!/usr/bin/env bash
# ferrolith's bash completion as bash runs it: sourced, then asked for the
# words of a few command lines.
# Usage: completion.sh COMPLETION_FILE FERROLITH
set -euo pipefail
source "$1"
tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch tolvreen.exe TEXT.PAS
mkdir members "my issue"

# Completes the words given, the last one being completed.
complete_words() {
  COMP_WORDS=("$tool" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _ferrolith
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local got
  got=$(complete_words "${@:2}")
  if [ "$got" != "$1 " ]; then
    echo "completing '${*:2}': got '$got', expected '$1 '" >&2
    exit 1
  fi
}
[ "$(complete -p ferrolith)" = "complete -o filenames -F _ferrolith ferrolith" ]
expect "check" ch
expect "pack picture" p
expect "--explain" check --ex
expect "--partial" pack --pa
expect "-C" extract -C
# The targets are those the tool carries, as --version names them.
targets=$("$tool" --version | sed -n '/^Targets carried/,/^$/s/^  \([^ ]*\) .*/\1/p' | sort | tr '\n' ' ')
[ -n "$targets" ]
expect "${targets% }" pack --target ""
expect "posix" pack -t po
# new offers the targets it writes programs for, as its help names them.
new_targets=$("$tool" new --help | sed -n 's/^Targets carried: //p' | tr -d , | tr ' ' '\n' | sort | tr '\n' ' ')
[ -n "$new_targets" ]
expect "${new_targets% }" new --target ""
expect "release" rel
expect "--replace" text --rep
expect "--title" picture --ti
expect "members" extract -C mem
expect "TEXT.PAS members my issue tolvreen.exe" list ""
# A name with a blank is one word.
expect "my issue" extract -C my
expect "my issue" pack -o my
expect "my issue" list my
echo "the completion completes commands, options, targets and files"
