#!/usr/bin/env bash
# Runs the Qt tests (CTest label "qt") against a font set of their own: a
# private fontconfig configuration (FONTCONFIG_FILE) names the font folders of
# the set and, if asked, the family a generic name resolves to first. The
# machine's fonts become a test input.
#   tools/qt_font_set.sh [options] [-- ctest arguments]
#     --package NAME        a Debian font package of the set: fetched with
#                           apt-get download and unpacked with dpkg -x into
#                           build/fonts/packages (nothing is installed)
#     --fonts PATH          a font folder or font file of the set
#     --no-system-fonts     without the machine's own fonts
#     --alias NAME=FAMILY   the generic family NAME ("monospace", "sans-serif",
#                           "serif") resolves to FAMILY first
# Without --package and --fonts the set is the machine's fonts with
# fonts-noto-mono, fonts-liberation and fonts-noto-core, which change the
# "monospace" and the sans face of a machine that has only DejaVu.
# The ctest arguments come after "-L qt --output-on-failure".
# HALCYRA_BUILD_DIR names the build folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${HALCYRA_BUILD_DIR:-$root/build}"

packages=()
fonts=()
aliases=()
system=1
while [ $# -gt 0 ]; do
  case "$1" in
    --package) packages+=("$2"); shift 2 ;;
    --fonts) fonts+=("$(realpath "$2")"); shift 2 ;;
    --no-system-fonts) system=0; shift ;;
    --alias) aliases+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "usage: tools/qt_font_set.sh [--package NAME] [--fonts PATH] [--no-system-fonts]" \
            "[--alias NAME=FAMILY] [-- ctest arguments]" >&2; exit 2 ;;
  esac
done
if [ ${#packages[@]} -eq 0 ] && [ ${#fonts[@]} -eq 0 ]; then
  packages=(fonts-noto-mono fonts-liberation fonts-noto-core)
fi

[ -f "$build/CTestTestfile.cmake" ] || { echo "no build in $build (run ./test.sh or cmake first)" >&2; exit 1; }

xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }

mkdir -p "$build/fonts/debs" "$build/fonts/packages"
set_dir="$(mktemp -d "$build/fonts/set.XXXXXX")"
trap 'rm -rf "$set_dir"' EXIT
mkdir -p "$set_dir/files" "$set_dir/cache"

dirs=()
confs=()
for package in "${packages[@]}"; do
  unpacked="$build/fonts/packages/$package"
  if [ ! -d "$unpacked" ]; then
    (cd "$build/fonts/debs" && ls "${package}"_*.deb >/dev/null 2>&1 || apt-get download -q "$package")
    deb="$(ls "$build/fonts/debs/${package}"_*.deb | head -n 1)"
    dpkg -x "$deb" "$unpacked.part"
    mv "$unpacked.part" "$unpacked"
  fi
  dirs+=("$unpacked/usr/share/fonts")
  # What an installed package would switch on.
  [ -d "$unpacked/etc/fonts/conf.d" ] && confs+=("$unpacked/etc/fonts/conf.d")
done
for path in "${fonts[@]}"; do
  if [ -d "$path" ]; then
    dirs+=("$path")
  else
    ln -sf "$path" "$set_dir/files/"
  fi
done
dirs+=("$set_dir/files")
if [ $system = 1 ]; then
  dirs+=(/usr/share/fonts /usr/local/share/fonts)
fi

conf="$set_dir/fonts.conf"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  for dir in "${dirs[@]}"; do echo "  <dir>$(xml "$dir")</dir>"; done
  echo "  <cachedir>$(xml "$set_dir/cache")</cachedir>"
  # Before the machine's rules, so that these families come first.
  for alias in "${aliases[@]}"; do
    echo "  <alias binding=\"strong\"><family>$(xml "${alias%%=*}")</family>"
    echo "    <prefer><family>$(xml "${alias#*=}")</family></prefer></alias>"
  done
  for dir in "${confs[@]}"; do echo "  <include ignore_missing=\"yes\">$(xml "$dir")</include>"; done
  echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
  echo '</fontconfig>'
} >"$conf"

export FONTCONFIG_FILE="$conf"
# One scan of the set, not one per test program.
if command -v fc-cache >/dev/null; then fc-cache >/dev/null 2>&1 || true; fi
if command -v fc-match >/dev/null; then
  echo "font set: monospace is $(fc-match monospace), sans-serif is $(fc-match sans-serif)"
fi
cd "$build"
ctest -L qt --output-on-failure "$@"
