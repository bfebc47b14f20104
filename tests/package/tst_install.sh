#!/usr/bin/env bash
# The installed program stands on its own: "cmake --install" into a temporary
# prefix, then, with the build and source trees hidden (a private mount
# namespace lays empty folders over them), the installed programs start, the
# desktop entry and the AppStream file validate, the manual pages render
# without a warning and the bash completion completes.
#   tst_install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
ID=example.trovik.ControlCenter

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "FAIL: $1 is not installed (Debian package $2): run scripts/setup" >&2
  exit 1
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base
need man man-db
need unshare util-linux
[ -f /usr/share/bash-completion/bash_completion ] || { echo "FAIL: bash-completion is not installed: run scripts/setup" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/trovik-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log" >&2
  echo "FAIL: cmake --install $BUILD --prefix $PREFIX" >&2
  exit 1
fi
pass "cmake --install into $PREFIX"

for f in bin/trovik-control-center bin/trovikctl bin/trovik-virtual-logger \
         share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
         share/icons/hicolor/scalable/apps/$ID.svg share/icons/hicolor/48x48/apps/$ID.png \
         share/icons/hicolor/128x128/apps/$ID.png share/icons/hicolor/256x256/apps/$ID.png \
         share/man/man1/trovikctl.1.gz share/man/man1/trovik-control-center.1.gz \
         share/man/man1/trovik-virtual-logger.1.gz share/bash-completion/completions/trovikctl \
         share/doc/trovik-control-center/README.md share/doc/trovik-control-center/LICENSE; do
  [ -f "$PREFIX/$f" ] || fail "not installed: $f"
done

# The test-only build of the tool is not installed, and the installed tool
# holds nothing that reads the tests' time scale (src/cli/CMakeLists.txt).
[ ! -e "$PREFIX/bin/trovikctl-scaled" ] || fail "the test-only trovikctl-scaled is installed"
if grep -q TROVIK_TEST_TIME_SCALE "$PREFIX/bin/trovikctl" 2>/dev/null; then
  fail "the installed trovikctl reads TROVIK_TEST_TIME_SCALE"
fi

# The PNG icons have the size their folder names.
for size in 48 128 256; do
  dims=$(file -b "$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png" 2>/dev/null | grep -o '[0-9]* x [0-9]*')
  [ "$dims" = "$size x $size" ] || fail "icon ${size}x${size} is $dims"
done

# No run path into the build tree.
for exe in "$PREFIX"/bin/*; do
  paths=$(readelf -d "$exe" 2>/dev/null | grep -E 'R(UN)?PATH')
  if grep -q -e "$BUILD" -e "$SRC" <<<"$paths"; then
    fail "$(basename "$exe") keeps a run path into the build tree"
  fi
done

# Desktop entry and AppStream metadata.
if out=$(desktop-file-validate "$PREFIX/share/applications/$ID.desktop" 2>&1) && [ -z "$out" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
if out=$(appstreamcli validate --no-net --no-color "$PREFIX/share/metainfo/$ID.metainfo.xml" 2>&1); then
  pass "appstreamcli validate"
else
  fail "appstreamcli validate: $out"
fi
grep -q '<release version="4.2" date="[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]"' "$PREFIX/share/metainfo/$ID.metainfo.xml" \
  || fail "the AppStream file has no dated release 4.2"

# Manual pages: no groff warning, and man shows them.
for page in "$PREFIX"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  out=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$out" ] || fail "groff -ww on $name.1: $out"
  out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man -l $name.1: $out"
  shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$shown" || fail "man -l $name.1 shows no NAME section"
done
pass "manual pages render"

# The rest runs with the build and source trees out of reach.
cat >"$WORK/hidden.sh" <<'INNER'
set -uo pipefail
PREFIX=$1 BUILD=$2 SRC=$3 WORK=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
mount -t tmpfs -o ro trovik-hidden "$BUILD" && mount -t tmpfs -o ro trovik-hidden "$SRC" || { echo "FAIL: cannot hide the trees" >&2; exit 1; }
[ ! -e "$BUILD/CMakeCache.txt" ] && [ ! -e "$SRC/CMakeLists.txt" ] || { echo "FAIL: the build tree is still visible" >&2; exit 1; }
# As for an installation into /usr/local: the desktop finds its files through XDG_DATA_DIRS.
export XDG_DATA_DIRS="$PREFIX/share:/usr/share"
export PATH="$PREFIX/bin:$PATH" QT_QPA_PLATFORM=offscreen TROVIK_APP_FOLDER="$WORK/app" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$WORK/run" && chmod 700 "$WORK/run"
cd "$WORK"

out=$(trovikctl --version 2>&1)
case "$out" in *4.2*) pass "trovikctl --version: $out" ;; *) fail "trovikctl --version: $out" ;; esac

out=$(timeout 60 trovikctl --demo info 2>&1)
case "$out" in *Serial:*) pass "trovikctl --demo info" ;; *) fail "trovikctl --demo info: $out" ;; esac

# The window logs its start; it keeps running until it is closed.
trovik-control-center --demo >"$WORK/gui.log" 2>&1 &
gui=$!
started=0
for _ in $(seq 1 600); do
  if grep -q "Starting Control Center version: 4.2" "$WORK/app/logfile.txt" 2>/dev/null; then started=1; break; fi
  kill -0 $gui 2>/dev/null || break
  sleep 0.1
done
if [ $started = 1 ] && kill -0 $gui 2>/dev/null; then
  pass "trovik-control-center --demo started"
else
  fail "trovik-control-center --demo did not start: $(cat "$WORK/gui.log")"
fi
kill $gui 2>/dev/null
wait $gui 2>/dev/null

# bash completion, loaded by bash-completion from the installed file as a shell would.
logger_out="$WORK/logger.out"
trovik-virtual-logger >"$logger_out" 2>&1 &
logger=$!
pty=
for _ in $(seq 1 100); do
  pty=$(head -1 "$logger_out" 2>/dev/null)
  [ -n "$pty" ] && break
  sleep 0.1
done
mkdir -p "$WORK/tracks/sub dir"
touch "$WORK/tracks/heron.bin" "$WORK/tracks/notes.csv" "$WORK/tracks/field.cfg"
complete_words() {  # prints the completions of the command line "$@" (the last word is being typed)
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion trovikctl || { echo "no completion for trovikctl" >&2; exit 1; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _trovikctl trovikctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@"
}
check_completion() {  # EXPECTED ABSENT WORDS...: EXPECTED among the completions, ABSENT (if given) not
  local expected=$1 absent=$2
  shift 2
  local got
  got=$(complete_words "$@")
  if ! grep -qxF -- "$expected" <<<"$got"; then
    fail "completing '$*' offers no '$expected' (got: $(echo $got))"
  elif [ -n "$absent" ] && grep -qxF -- "$absent" <<<"$got"; then
    fail "completing '$*' offers '$absent'"
  else
    pass "completing '$*' offers '$expected'"
  fi
}
check_completion download ""            trovikctl dow
check_completion --out ""               trovikctl download --o
check_completion --port ""              trovikctl --po
check_completion write ""               trovikctl --demo settings w
check_completion --keep-specifics ""    trovikctl settings write --k
check_completion geojson gpx            trovikctl download --format ge
check_completion "$WORK/tracks/heron.bin" "$WORK/tracks/notes.csv" trovikctl track "$WORK/tracks/"
check_completion "$WORK/tracks/sub dir" "" trovikctl convert "$WORK/tracks/"
check_completion "$WORK/tracks/field.cfg" "$WORK/tracks/heron.bin" trovikctl --demo settings write "$WORK/tracks/f"
check_completion "$WORK/tracks/notes.csv" "" trovikctl download --out "$WORK/tracks/n"
if [ -n "$pty" ]; then
  check_completion "$pty" ""            trovikctl --port "${pty%/*}/"
else
  fail "the installed virtual logger named no device: $(cat "$logger_out")"
fi
kill $logger 2>/dev/null
wait $logger 2>/dev/null
exit $((failures > 0))
INNER

# Sanitizer builds read their suppressions from the source tree: give them a copy.
if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
  supp=$(sed 's/.*suppressions=\([^:]*\).*/\1/' <<<"$LSAN_OPTIONS")
  cp "$supp" "$WORK/lsan.supp" 2>/dev/null && export LSAN_OPTIONS=${LSAN_OPTIONS//$supp/$WORK/lsan.supp}
fi
if unshare --user --map-root-user --mount true 2>/dev/null; then
  hide=(unshare --user --map-root-user --mount)
elif unshare --mount true 2>/dev/null; then
  hide=(unshare --mount)
else
  echo "FAIL: cannot make a private mount namespace (unshare) to hide the build tree: this check needs user namespaces or root" >&2
  exit 1
fi
"${hide[@]}" bash "$WORK/hidden.sh" "$PREFIX" "$BUILD" "$SRC" "$WORK" || failures=$((failures + 1))

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"
