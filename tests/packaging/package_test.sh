#!/usr/bin/env bash
# The Debian package, end to end: built from this build folder, checked by
# lintian, installed with apt-get, used from the PATH as a user would, then
# purged, leaving none of its files behind.
#
#   package_test.sh BUILD_DIR VERSION
#
# Installing needs root (CI is root on a disposable machine); without it the
# test builds and checks the package only, and reports itself skipped (77).
# Several people may run it on one machine: the install, the checks and the
# removal hold a lock so that two runs never meet.
set -euo pipefail
build=$(cd "$1" && pwd)
version=${2%.*} # the programs name their version as MAJOR.MINOR at least
work=$(mktemp -d)
failed=0
fail() { echo "ÉCHEC: $*"; failed=1; }
check() { # check WHAT COMMAND...: runs the command, reports its failure
    local what=$1
    shift
    "$@" >"$work/out" 2>&1 || { fail "$what"; sed 's/^/    /' "$work/out"; }
}

# The package.
rm -f "$build"/talora_*.deb
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$build"/talora_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "ÉCHEC: no talora_VERSION_amd64.deb in $build"; exit 1; }
deb=${debs[0]}
echo "paquet : $deb"

# lintian: no error. Its warnings are listed, not fatal.
if command -v lintian >/dev/null; then
    lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
    sed 's/^/    lintian: /' "$work/lintian"
    grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
else
    fail "lintian is not installed (scripts/install-deps installs it)"
fi

# The programs as shipped: stripped, without the compiler's note.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
for library in talovue-window.so talovue-print.so taloedit-window.so; do
    compgen -G "$work/unpacked/usr/lib/*/talora/$library" >/dev/null ||
        fail "the package holds no $library in its private folder"
done
for program in "$work"/unpacked/usr/bin/* "$work"/unpacked/usr/lib/*/talora/*.so; do
    [ -e "$program" ] || continue
    if readelf -S "$program" | grep -q '\.comment'; then
        fail "$(basename "$program") keeps its .comment section"
    fi
done

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is built and checked, not installed"
    [ $failed -eq 0 ] && exit 77 || exit 1
fi

# Install, check and remove under one lock.
exec 9>/var/lock/talora-package-test.lock
flock -w 1800 9 || { echo "ÉCHEC: the package test's lock stayed taken"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=900 -q -y "$@"; }
purge() { apt_get remove --purge talora >"$work/purge.log" 2>&1; }
trap 'purge || true; rm -rf "$work"' EXIT

cp "$deb" "$work/"
apt_get install --no-install-recommends "$work/$(basename "$deb")" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "ÉCHEC: apt-get install"; exit 1; }
dpkg -L talora | sort >"$work/files"

# The programs on the PATH.
hash -r
for program in $(sed -n 's|^/usr/bin/||p' "$work/files"); do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not on the PATH"
    said=$("$program" --version 2>&1) || fail "$program --version exited with $?"
    grep -qiF "$program $version" <<<"$said" || fail "$program --version said: $said"
done

# The sample class gives the figures of the build tree.
class=/usr/share/talora/classe-exemple
[ -f $class/GEO.QCM ] || fail "no sample class in $class"
for command in "--results GEO.QCM ALICE.REP" "--results GEO.QCM DAVID.REP" "--summary GEO.QCM"; do
    set -- $command
    installed=$(cd /tmp && talovue "$1" $class/"$2" ${3:-} 2>&1) || true
    built=$(cd /tmp && "$build/reviewer/app/talovue" "$1" "$build/sample-drive-c/TALORA/$2" ${3:-} 2>&1) || true
    [ -n "$built" ] && [ "$installed" = "$built" ] ||
        fail "talovue $command: installed gives [$installed], the build tree [$built]"
done

# Printing goes through the print library in the package's private folder.
printed=$(cd /tmp && talovue --print $class/GEO.QCM ALICE.REP --printer trace:"$work/trace" 2>&1) ||
    fail "talovue --print from the package: $printed"
grep -q "Alice" "$work/trace" 2>/dev/null || fail "talovue --print from the package wrote no report"

# The desktop files as installed.
check "desktop-file-validate" desktop-file-validate $(grep '^/usr/share/applications/.*\.desktop$' "$work/files" || echo /none)
check "appstreamcli validate" appstreamcli validate --no-net $(grep '^/usr/share/metainfo/' "$work/files")
# Every entry's icon, at every size.
entries=$(grep '^/usr/share/applications/.*\.desktop$' "$work/files") || fail "no desktop entry"
for icon in $(sed -n 's/^Icon=//p' $entries </dev/null); do
    for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 scalable; do
        grep -q "^/usr/share/icons/hicolor/$size/apps/$icon\.\(png\|svg\)$" "$work/files" ||
            fail "no $size icon $icon"
    done
done

# A questionnaire, in any letter case, is TALOVUE's; so is an answer file.
home=$work/home
mkdir -p "$home"
cp $class/GEO.QCM "$home/geo.qcm"
cp $class/ALICE.REP "$home/ALICE.REP"
desktop_env() {
    env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg "$@"
}
for file in $class/GEO.QCM "$home/geo.qcm" "$home/ALICE.REP"; do
    type=$(desktop_env gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
    case $file in
        *.REP) want=application/x-talora-answers ;;
        *) want=application/x-talora-questionnaire ;;
    esac
    [ "$type" = "$want" ] || fail "$file is of type [$type], not $want"
    default=$(desktop_env xdg-mime query default "$want")
    [ "$default" = fr.talora.correction.desktop ] || fail "xdg-mime: the default for $want is [$default]"
done

# The other programs that open questionnaires are offered beside it.
offered=$(desktop_env gio mime application/x-talora-questionnaire)
for entry in fr.talora.edition.desktop fr.talora.epreuve.desktop; do
    grep -q "/$entry\$" "$work/files" || continue
    grep -q "^[[:space:]]*$entry\$" <<<"$offered" || fail "$entry is not offered for questionnaires"
done

# The installed installer installs from a diskette set: it takes the
# diskette's script, and its own program file stays (it belongs to dpkg).
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if python3 "$source_dir/tools/diskettes/make-diskettes" --build "$build" --output "$work/set" \
    --capacity 1073741824 >"$work/diskettes.log" 2>&1; then
    mkdir -p "$home/drive-c"
    desktop_env TALORA_DRIVES="C=$home/drive-c" TALORA_PROGMAN=off taloset "$work/set/DISK1/" \
        --drive C --install full --yes </dev/null >"$work/taloset.log" 2>&1 ||
        { sed 's/^/    /' "$work/taloset.log"; fail "taloset from the PATH"; }
    [ -f "$home/drive-c/TALORA/TALOVUE" ] || fail "taloset from the PATH installed no TALOVUE"
    [ -x /usr/bin/taloset ] || fail "taloset removed the package's /usr/bin/taloset"
else
    sed 's/^/    /' "$work/diskettes.log"
    fail "make-diskettes"
fi

# The man pages render.
for page in $(grep '/usr/share/man/.*\.1\.gz$' "$work/files"); do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [ -z "$out" ] || fail "man -l $page: $out"
done
grep -q '^/usr/share/man/fr/man1/talovue.1.gz$' "$work/files" || fail "no French man page"

# Purged, nothing of it is left.
purge || { cat "$work/purge.log"; fail "apt-get remove --purge"; }
trap 'rm -rf "$work"' EXIT
dpkg-query -W -f='${Status}' talora 2>/dev/null | grep -q installed && fail "talora is still installed"
while read -r path; do
    case $path in
        /usr/share/talora* | /usr/share/doc/talora*) [ -e "$path" ] && fail "left behind: $path" ;;
        *) [ -e "$path" ] && [ ! -d "$path" ] && fail "left behind: $path" ;;
    esac
done <"$work/files"
[ $failed -eq 0 ] && echo "tout est en ordre"
exit $failed
