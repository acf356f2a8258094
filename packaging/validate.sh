#!/bin/sh
# Validates one kind of installed file with its standard tool; exits 77 (skipped) when the
# tool is not installed. Usage: validate.sh desktop|metainfo|manpages PREFIX APP_ID
kind=$1 prefix=$2 id=$3

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed ($2)"; exit 77; }
}

case $kind in
  desktop)
    need desktop-file-validate desktop-file-utils
    out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1)
    status=$?
    [ -z "$out" ] || status=1 ;;  # hints and warnings count too
  metainfo)
    need appstreamcli appstream
    # --strict fails on any hint above pedantic; of the pedantic ones, only the one the
    # metainfo's comment explains is accepted.
    out=$(appstreamcli validate --pedantic --strict --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1)
    status=$?
    if printf '%s\n' "$out" | grep '^P:' | grep -qv ' cid-contains-uppercase-letter '; then
      status=1
    fi ;;
  manpages)
    need groff groff
    out=
    status=0
    for page in "$prefix"/share/man/man1/ventrel.1.gz "$prefix"/share/man/man1/ventrel-eval.1.gz; do
      # -ww reports every warning; any output at all is a fault of the page.
      out="$out$(gzip -dc "$page" | groff -man -ww -z 2>&1)" || status=1
    done
    [ -z "$out" ] || status=1 ;;
  *)
    echo "unknown check: $kind"; exit 2 ;;
esac
printf '%s\n' "$out"
exit $status
