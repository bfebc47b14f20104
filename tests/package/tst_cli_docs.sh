#!/usr/bin/env bash
# The manual page and the bash completion of trovikctl know every command and
# every option that trovikctl's own help lists (settings actions included).
# When this fails after a new option: add it to the command's line of
# packaging/completion/trovikctl.bash and as a .TP entry in the command's
# subsection of packaging/man/trovikctl.1.
#   tst_cli_docs.sh TROVIKCTL SOURCE_DIR
set -uo pipefail
CTL=$1
SRC=$2
MAN=$SRC/packaging/man/trovikctl.1
COMPLETION=$SRC/packaging/completion/trovikctl.bash
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$COMPLETION" || { echo "FAIL: cannot read $COMPLETION" >&2; exit 1; }

# Options on the option lines of a help text ("  -y, --yes   ...", "  --out <FILE>  ...").
options_of() {
  grep -E '^ {1,4}(-[a-zA-Z], )?--[a-z0-9]' | grep -oE -- '--[a-z0-9][a-z0-9-]*' | grep -vxE -- '--help|--help-all' | sort -u
}
# The words of a section of a help text: the first word of each indented line after TITLE.
section_words() {
  awk -v title="$1" '$0 == title {on = 1; next} on && /^[^ ]/ {on = 0} on && /^  [a-z]/ {print $1}'
}
# The man page's text of a subsection (.SS NAME up to the next .SS or .SH).
man_section() {
  awk -v name="$1" '/^\.S[SH] / {on = ($1 == ".SS" && $2 == name); next} on'
}
man_escape() { sed 's/-/\\-/g' <<<"$1"; }
documented() {  # KEY SECTION_TEXT OPTION
  local key=$1 text=$2 opt=$3
  grep -qF -- "$(man_escape "$opt")" <<<"$text" \
    || fail "trovikctl.1 does not describe $opt under '${key%%.*}'"
  # (grep -q on a here-string: on a pipe it could end the writer early and pipefail would count that)
  local words
  words=$(_trovikctl_words "$key" | sed 's/=.*//')
  grep -qxF -- "$opt" <<<"$words" \
    || fail "the bash completion does not offer $opt for '${key/./ }'"
}

help=$("$CTL" --help) || { echo "FAIL: $CTL --help failed" >&2; exit 1; }
commands=$(section_words "Commands:" <<<"$help")
[ -n "$commands" ] || { echo "FAIL: no commands in trovikctl --help" >&2; exit 1; }
global=$(section_words "Global options:" <<<"$help" | tr ',' ' ' | grep -oE -- '--[a-z0-9-]+' | grep -vxE -- '--help|--version')
man_all=$(cat "$MAN")
for opt in $global; do documented - "$man_all" "$opt"; done

checked=0
completed_commands=$(_trovikctl_commands)
for cmd in $commands; do
  grep -qxF "$cmd" <<<"$completed_commands" || fail "the bash completion does not offer the command $cmd"
  section=$(man_section "$cmd" <"$MAN")
  [ -n "$section" ] || { fail "trovikctl.1 has no subsection .SS $cmd"; continue; }
  cmd_help=$("$CTL" "$cmd" --help 2>&1)
  for opt in $(options_of <<<"$cmd_help"); do documented "$cmd" "$section" "$opt"; checked=$((checked + 1)); done
  # Commands with actions (settings) list them in their help.
  for action in $(section_words "Actions:" <<<"$cmd_help"); do
    grep -qE -- "^\.BI? $action( |$)" <<<"$section" || fail "trovikctl.1 does not describe '$cmd $action'"
    grep -q -- "@.*\b$action\b" <<<"$(_trovikctl_words "$cmd")" || fail "the bash completion does not offer '$cmd $action'"
    for opt in $("$CTL" "$cmd" "$action" --help 2>&1 | options_of); do
      documented "$cmd.$action" "$section" "$opt"
      checked=$((checked + 1))
    done
  done
done

if [ $failures -gt 0 ]; then
  echo "$failures gap(s) between trovikctl's help and its manual page or completion" >&2
  exit 1
fi
echo "every command and all $checked options of trovikctl are in its manual page and completion"
