#!/bin/sh
# Makes the .deb as the README does (cpack -G DEB) into a scratch folder and checks it with
# lintian: no error, no warning, and none of its hardening tags. Exits 77 (skipped) when
# lintian or dpkg-shlibdeps (dpkg-dev), which cpack needs for the dependencies, is missing.
# Usage: lint-package.sh BUILD_DIR CPACK OUT_DIR
build=$1 cpack=$2 out=$3

for tool in lintian:lintian dpkg-shlibdeps:dpkg-dev readelf:binutils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 ||
    { echo "SKIP: ${tool%%:*} is not installed (${tool#*:})"; exit 77; }
done

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
set -- "$out"/ventrel_*.deb
[ -f "$1" ] || { cat "$out/cpack.log"; echo "FAIL: cpack made no ventrel_*.deb"; exit 1; }
deb=$1

status=0
report=$(lintian --info --display-info "$deb" 2>&1)
printf '%s\n' "$report"
if printf '%s\n' "$report" | grep -Eq '^(E|W): |^I: [^ ]+: hardening-'; then
  echo "FAIL: lintian reports the lines above"
  status=1
fi

# lintian no longer looks for the stack protector; check every program the package holds.
dpkg-deb -x "$deb" "$out/root"
for elf in "$out"/root/usr/bin/*; do
  dynamic=$(readelf -d -W "$elf")
  symbols=$(readelf --dyn-syms -W "$elf")
  for want in 'FLAGS_1.*PIE' 'BIND_NOW|FLAGS.*NOW'; do
    printf '%s\n' "$dynamic" | grep -Eq "$want" || { echo "FAIL: $elf lacks $want"; status=1; }
  done
  readelf -l -W "$elf" | grep -q GNU_RELRO || { echo "FAIL: $elf lacks RELRO"; status=1; }
  printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' ||
    { echo "FAIL: $elf has no stack protector"; status=1; }
done
[ $status -eq 0 ] && echo "$(basename "$deb"): lintian clean, programs hardened"
exit $status
