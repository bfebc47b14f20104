#!/usr/bin/env bash
# Where scripts/setup installs nothing (TROVIK_NO_SETUP=1, --no-setup), its
# message and the README name every program the build, the tests and
# scripts/package run (scripts/setup --tools), so that a machine set up by
# hand from either builds and passes.
#   tst_setup_docs.sh SOURCE_DIR
set -uo pipefail
SRC=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tools=$("$SRC/scripts/setup" --tools) || { echo "FAIL: scripts/setup --tools" >&2; exit 1; }
[ -n "$tools" ] || { echo "FAIL: scripts/setup --tools lists nothing" >&2; exit 1; }
message=$(TROVIK_NO_SETUP=1 "$SRC/scripts/setup" 2>&1 >/dev/null)
# The README's paragraph about --no-setup, on one line.
readme=$(awk 'BEGIN { RS = "" } /--no-setup/ { print; exit }' "$SRC/README.md" | tr '\n' ' ')
[ -n "$readme" ] || fail "README.md has no paragraph about --no-setup"

for tool in $tools; do
  # A whole word: "man" is not "manual", "xauth" not "xauthority".
  grep -qE "(^|[ (,])$tool([ ),]|$)" <<<"$message" || fail "the TROVIK_NO_SETUP message of scripts/setup does not name $tool"
  grep -qE "(^|[ (,])$tool([ ),]|$)" <<<"$readme" || fail "README.md's --no-setup paragraph does not name $tool"
done
if [ $failures = 0 ]; then
  echo "PASS: the --no-setup message and README.md name all $(wc -w <<<"$tools") tools of scripts/setup --tools"
fi
exit $((failures > 0))
