#!/usr/bin/env bash
# Prints a two-page job through the "default" printer backend on a real CUPS
# queue and checks the PDF that comes out of it.
#
# The print server is a private cupsd: its own configuration, spool, logs and
# Unix socket under a temporary folder, reached through CUPS_SERVER. Its one
# queue, made the default with lpadmin, is a cups-pdf queue whose output folder
# is set in a private cups-pdf configuration. The system's print server and
# its queues are never touched.
#
# usage: cups_default_printer_test.sh PRINTER_PROBE
# Exit status 0 passed, 1 failed, 77 skipped (the reason on standard output).

set -u

probe=${1:?usage: cups_default_printer_test.sh PRINTER_PROBE}
probe=$(realpath "$probe")
script=$(realpath "$0")

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
export PATH=$PATH:/usr/sbin
for tool in cupsd lpadmin lpstat pdfinfo gs; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps installs it)"
done
# cupsd runs the cups-pdf backend (mode 0700) as root only when it runs as root
# itself, and cups-pdf needs root to hand the PDF to the job's owner.
[ "$(id -u)" -eq 0 ] || skip "needs root: the cups-pdf backend runs only under a root cupsd"
[ -x "$backend" ] && [ -f "$ppd" ] || skip "printer-driver-cups-pdf is not installed"

# cups-pdf reads its configuration from /etc/cups only. Best: a mount namespace
# of our own where a private folder stands in for /etc/cups. Where namespaces
# are not allowed (an unprivileged container), a configuration file of a name
# no one else uses is put in /etc/cups for the time of the test.
if [ -z "${TALORA_CUPS_TEST_INNER:-}" ] && unshare -m --propagation private true 2>/dev/null; then
    TALORA_CUPS_TEST_INNER=namespace exec unshare -m --propagation private "$script" "$probe"
fi
mode=${TALORA_CUPS_TEST_INNER:-shared}

work=$(mktemp -d /tmp/talora-cups-XXXXXX) || fail "no temporary folder"
# The filters run as the lp user: they must reach the spool below this folder.
chmod 0711 "$work"
cupsd_pid=""
conf_link=""

cleanup() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null
        for _ in $(seq 1 50); do
            kill -0 "$cupsd_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$cupsd_pid" 2>/dev/null
        wait "$cupsd_pid" 2>/dev/null
    fi
    [ -n "$conf_link" ] && rm -f "$conf_link"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

show_logs() {
    echo "--- error_log"
    tail -n 60 "$work/log/error_log" 2>/dev/null
    echo "--- cups-pdf log"
    tail -n 40 "$work/cups-pdf-log/"* 2>/dev/null
    if grep -qs Y /sys/module/apparmor/parameters/enabled; then
        echo "(AppArmor is on: the system's cupsd profile may keep cups-pdf out of $work.)"
    fi
}

mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/cache" "$work/state/certs" "$work/log" \
    "$work/out" "$work/home" "$work/cups-pdf-log" "$work/cups-pdf-spool"
chmod 0755 "$work/out" "$work/cups-pdf-spool"
chmod 1777 "$work/spool/tmp"
socket=$work/cups.sock

cat >"$work/etc/cupsd.conf" <<EOF
Listen $socket
LogLevel debug
MaxLogSize 0
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
cat >"$work/etc/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
FileDevice No
EOF

pdf_conf="Out $work/out
Spool $work/cups-pdf-spool
Log $work/cups-pdf-log
LogType 7
Grp root
"
case $mode in
namespace)
    mkdir -p "$work/etc-cups"
    printf '%s' "$pdf_conf" >"$work/etc-cups/cups-pdf.conf"
    mount --bind "$work/etc-cups" /etc/cups || fail "cannot stand a private folder in for /etc/cups"
    uri=cups-pdf:/
    ;;
shared)
    name=talora-test-$$
    conf_link=/etc/cups/cups-pdf-$name.conf
    [ -e "$conf_link" ] && fail "$conf_link already exists"
    printf '%s' "$pdf_conf" >"$conf_link" || skip "cannot write $conf_link"
    uri=cups-pdf:/$name
    ;;
esac
echo "cups-pdf configuration: $mode"

export CUPS_SERVER=$socket
export HOME=$work/home
unset LPDEST PRINTER CUPS_USER
export QT_QPA_PLATFORM=offscreen

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 1 100); do
    [ -S "$socket" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || { show_logs; fail "cupsd stopped at start"; }
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { show_logs; fail "cupsd does not answer on $socket"; }

lpadmin -p talora-pdf -E -v "$uri" -P "$ppd" 2>&1 | grep -v "deprecated" >&2
cd "$work/home" || fail "no home folder"

# A queue but no default printer: no usable printer, and no file made instead.
if "$probe" default 1 "Sans imprimante"; then
    fail "printer_probe printed with no default printer"
fi
[ -z "$(ls -A "$work/home")" ] || fail "files left with no default printer: $(ls -A "$work/home")"

lpadmin -d talora-pdf || { show_logs; fail "lpadmin -d failed"; }
lpstat -d | grep -q talora-pdf || { show_logs; fail "talora-pdf is not the default printer"; }

if ! probe_out=$("$probe" default 2 "Eleve Dupont"); then
    echo "$probe_out"
    show_logs
    fail "printer_probe could not print on the default printer"
fi
echo "$probe_out"
# The job's dots are those of 300 dpi: A4 or Letter less the printer's margins.
read -r _ width height <<<"$(grep '^page ' <<<"$probe_out")"
[ "${width:-0}" -gt 2200 ] && [ "${width:-0}" -le 2550 ] && [ "${height:-0}" -gt 3000 ] &&
    [ "${height:-0}" -le 3508 ] || fail "page of ${width:-?} x ${height:-?} dots is not 300 dpi"

# The job goes through the filters and ghostscript: wait for the PDF, at most
# 60 seconds, until the queue is empty.
pdf=""
for _ in $(seq 1 600); do
    pdf=$(find "$work/out" -name '*.pdf' -print -quit)
    if [ -n "$pdf" ] && [ -z "$(lpstat -o talora-pdf 2>/dev/null)" ]; then
        break
    fi
    sleep 0.1
done
if [ -z "$pdf" ]; then
    lpstat -W all -o
    show_logs
    fail "no PDF in $work/out after 60 seconds"
fi
echo "PDF: $pdf"
pdfinfo "$pdf" || fail "not a valid PDF"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = "2" ] || fail "$pages pages instead of 2"
if command -v pdftotext >/dev/null; then
    pdftotext "$pdf" - | grep -q "Page 2" || echo "note: no text layer with \"Page 2\" in the PDF"
fi

# A queue that refuses jobs: the job is reported as not printed.
cupsreject talora-pdf || fail "cupsreject failed"
if "$probe" default 1 "Refus" 2>"$work/refused.txt"; then
    fail "printer_probe reported a refused job as printed"
fi
# The reason in French, whatever the language of libcups.
grep -q "a refusé le travail : l'imprimante n'accepte pas de travaux pour le moment." \
    "$work/refused.txt" || { cat "$work/refused.txt"; fail "no French reason for a refused job"; }
cupsaccept talora-pdf

# A printer chosen by its name (the window's printer set-up): an unknown name
# is no printer; the queue's name prints there.
if "$probe" printer:talora-absente 1 "Absente"; then
    fail "printer_probe printed on a printer that does not exist"
fi
before=$(find "$work/out" -name '*.pdf' | wc -l)
if ! "$probe" printer:talora-pdf:2 1 "Par son nom"; then
    show_logs
    fail "printer_probe could not print on the printer named talora-pdf"
fi
for _ in $(seq 1 600); do
    now=$(find "$work/out" -name '*.pdf' | wc -l)
    if [ "$now" -gt "$before" ] && [ -z "$(lpstat -o talora-pdf 2>/dev/null)" ]; then
        break
    fi
    sleep 0.1
done
[ "$(find "$work/out" -name '*.pdf' | wc -l)" -gt "$before" ] || { show_logs; fail "no PDF from the printer named talora-pdf"; }

echo "PASSED: two pages on the default printer, a job on a printer named"
