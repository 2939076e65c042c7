#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed studio from there: it must
# print its version, and find app.so and its modules (it paints its first frame and quits, and
# decodes the intro's frames in its decoding mode). The desktop entry, the AppStream metainfo
# and the manual pages must be in place and valid.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/vantrelai_studio" ] || fail "bin/vantrelai_studio is not installed"
host_dir=$(dirname "$(readlink -f "$prefix/bin/vantrelai_studio")")
case "$host_dir" in "$prefix"/*) ;; *) fail "the host is outside the prefix: $host_dir" ;; esac
for file in data/app.so data/network_support.so data/media_support.so data/web_socket.so data/keychain_support.so data/zip_support.so \
            data/assets/logo_reveal.mp4; do
  [ -e "$host_dir/$file" ] || fail "$file is not installed beside the host"
done
for size in 16 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/vantrelai-studio.png" ] || fail "no ${size}px icon"
done

entry=$prefix/share/applications/vantrelai-studio.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'MimeType=x-scheme-handler/vantrelai;' "$entry" || fail "the entry does not handle the studio's links"
grep -q '^Categories=.*AudioVideo' "$entry" || fail "the entry has no categories"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "${exec_line%% *}" = "$prefix/bin/vantrelai_studio" ] || fail "Exec names $exec_line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: the entry is checked by its lines only"
fi

for family in space-grotesk dm-mono; do
  grep -q 'SIL OPEN FONT LICENSE' "$prefix/share/doc/vantrelai-studio/fonts/$family/OFL.txt" 2>/dev/null ||
    fail "the licence of the $family font is not installed"
done

metainfo=$prefix/share/metainfo/example.vantrel.studio.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metainfo"
grep -qF '<launchable type="desktop-id">vantrelai-studio.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (scripts/setup-deps installs appstream)"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"

version=$("$prefix/bin/vantrelai_studio" --version)
case "$version" in "vantrelai_studio (Vantrel AI) "*) ;; *) fail "--version printed: $version" ;; esac
version=${version##* }
"$prefix/bin/vantrelai_studio" --help | grep -q -- '--version' || fail "--help lists no --version"
[ -x "$prefix/bin/vantrel_backend" ] || fail "bin/vantrel_backend is not installed"
backend_version=$("$prefix/bin/vantrel_backend" --version)
[ "$backend_version" = "vantrel_backend $version" ] || fail "the backend's --version printed: $backend_version"

# help2man writes each option's dashes as \-.
for page_options in "vantrelai_studio --version --help" "vantrel_backend --version --port --data --memory --backup"; do
  read -r program options <<<"$page_options"
  page=$prefix/share/man/man1/$program.1
  [ -s "$page" ] || fail "no manual page for $program"
  grep -q "^\.TH ${program^^} " "$page" || fail "the manual page of $program is titled $(grep '^\.TH' "$page")"
  grep -qF "$version" "$page" || fail "the manual page of $program does not give its version"
  for option in $options; do
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page of $program does not describe $option"
  done
done

home=$(mktemp -d -p "$prefix")
# A backend address where nothing listens: the first frame needs none.
out=$(HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
      XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=offscreen \
      VANTREL_API_BASE_URL=http://127.0.0.1:9 VANTREL_IDENTITY_URL=http://127.0.0.1:9/ \
      VANTREL_EXIT_AFTER_FIRST_FRAME=1 timeout 60 "$prefix/bin/vantrelai_studio" 2>&1) || fail "the installed studio did not start: $out"
grep -q '^first-frame-ns ' <<<"$out" || fail "no first frame from the installed studio: $out"
# The introduction has its clip decoded by the installed host started again in its decoding mode.
HOME=$home XDG_RUNTIME_DIR=$home XDG_CACHE_HOME=$home/.cache \
  timeout 60 "$prefix/bin/vantrelai_studio" --decode-intro-frames "$host_dir/data/assets/logo_reveal.mp4" 340x185 ||
  fail "the installed studio did not decode the intro's frames"
ls "$home/.cache/Vantrel/Vantrel AI/intro/"*.frames >/dev/null 2>&1 || fail "no intro frames written by the installed studio"
echo "1 passed, 0 failed"
