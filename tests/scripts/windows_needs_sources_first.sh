#!/usr/bin/env bash
# scripts/windows on a machine whose Debian mirror serves no Qt source and with an empty
# VEXLO_THIRD_PARTY: it stops before installing or building anything, and its message names
# every archive Qt's build needs, with its sha256 and where Qt publishes it; an archive
# under the right name with the wrong contents is refused and said so.
# Usage: windows_needs_sources_first.sh SOURCE-DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlo-winsources.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The script in a tree of its own, so that anything it built would show there.
mkdir -p "$work/tree/scripts" "$work/cache" "$work/third-party" "$work/bin" "$work/apt/parts"
cp "$src/scripts/windows" "$src/scripts/deps" "$work/tree/scripts/"
cp "$src/CMakeLists.txt" "$work/tree/"
# A file under the name of Qt's Serial Port archive that is not that archive.
echo "not Qt Serial Port" >"$work/third-party/qtserialport-everywhere-opensource-src-5.15.8.tar.xz"

# A mirror that serves nothing, and a package tool that installs nothing: every call of
# apt-get fails as it does offline.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$APT_CALLS"
echo "E: stand-in: no mirror here" >&2
exit 100
STUB
chmod +x "$work/bin/apt-get"
# APT's settings name source lists of the test's own, which already have a source entry,
# so the script has no reason to write to the machine's.
echo 'deb-src http://mirror.invalid/debian bookworm main' >"$work/apt/sources.list"
cat >"$work/apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$work/apt/sources.list";
Dir::Etc::sourceparts "$work/apt/parts";
CONF

started=$(date +%s%N)
set +e
said=$(cd "$work/tree" && env PATH="$work/bin:$PATH" APT_CALLS="$work/apt-calls" \
           APT_CONFIG="$work/apt/apt.conf" VEXLO_CACHE="$work/cache" \
           VEXLO_THIRD_PARTY="$work/third-party" bash scripts/windows 2>&1)
status=$?
set -e
ms=$(( ($(date +%s%N) - started) / 1000000 ))

fail() {
  echo "$1" >&2
  echo "scripts/windows said:" >&2
  echo "$said" >&2
  exit 1
}

[ "$status" -ne 0 ] || fail "scripts/windows succeeded without any source"
for expected in \
  "qtbase-everywhere-opensource-src-5.15.8.tar.xz" \
  "sha256 bfb11126c7f3abc3fdf86425ce912988b864a7e79a606d77325cffdbacb4be9c" \
  "https://download.qt.io/archive/qt/5.15/5.15.8/submodules/qtbase-everywhere-opensource-src-5.15.8.tar.xz" \
  "qtserialport-everywhere-opensource-src-5.15.8.tar.xz" \
  "sha256 5beca29ffb31225f9e3a9a3b909cb96efc557c17dcef3467235c075a7dbb2812" \
  "https://download.qt.io/archive/qt/5.15/5.15.8/submodules/qtserialport-everywhere-opensource-src-5.15.8.tar.xz" \
  "qtwebsockets-5.15.8.tar.xz" \
  "sha256 053fb20849e5721a59fbc25846aa37c8a63a3e63ccffb4ac1dde12632b27ec39" \
  "VEXLO_THIRD_PARTY"; do
  grep -qF -- "$expected" <<<"$said" || fail "the message does not name: $expected"
done
grep -q 'qtserialport-everywhere-opensource-src-5.15.8.tar.xz is not taken: its sha256 is not' <<<"$said" \
  || fail "the archive with the wrong sha256 went unremarked"

# Nothing installed, unpacked or built.
grep -q '^install' "$work/apt-calls" 2>/dev/null && fail "it installed packages before it had the sources"
leftovers=$(cd "$work" && find cache tree -mindepth 1 -not -path 'tree/scripts*' -not -path tree/CMakeLists.txt)
[ -z "$leftovers" ] || fail "it left behind: $leftovers"
[ -z "$(ls -A "$work/apt/parts")" ] || fail "it wrote to APT's source lists"

echo "stopped after $ms ms with the remedy"
