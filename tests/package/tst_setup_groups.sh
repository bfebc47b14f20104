#!/usr/bin/env bash
# A first start installs only what building and running need: none of the
# tools that only the tests or the package checks run (they made the first
# start of scripts/run wait for a whole documentation tool chain), and the
# groups together are the whole list.
#   tst_setup_groups.sh SOURCE_DIR
set -uo pipefail
SRC=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run=$("$SRC/scripts/setup" --list run) || { echo "FAIL: scripts/setup --list run" >&2; exit 1; }
for p in lintian man-db groff-base appstream desktop-file-utils dpkg-dev gpsbabel libxml2-utils; do
  grep -qx "$p" <<<"$run" && fail "scripts/setup run installs $p, which only the tests or the package checks use"
done
for p in cmake g++ qt6-base-dev qt6-serialport-dev qt6-charts-dev; do
  grep -qx "$p" <<<"$run" || fail "scripts/setup run does not install $p, which the build needs"
done
grep -q 'scripts/setup" run' "$SRC/scripts/build" || fail "scripts/build does not ask scripts/setup for the run group"
grep -q 'scripts/setup" test' "$SRC/scripts/test" || fail "scripts/test does not ask scripts/setup for the test group"
grep -q 'scripts/setup" package' "$SRC/scripts/package" || fail "scripts/package does not ask scripts/setup for the package group"
all=$("$SRC/scripts/setup" --list | sort)
groups=$(for g in run test package; do "$SRC/scripts/setup" --list $g; done | sort)
[ "$all" = "$groups" ] || fail "the groups together are not the whole list"
if [ $failures = 0 ]; then
  echo "PASS: scripts/setup run installs $(wc -l <<<"$run") packages, none of the test and package tools"
fi
exit $((failures > 0))
