#!/usr/bin/env bash
# ventrel-eval driven as a process, without Qt: for builds without the desktop and for cross
# builds, where the program runs under an emulator. The bytes out must be those of Linux on
# every platform (LF line ends, UTF-8 arguments, binary input).
#   eval_cases.sh [EMULATOR ARGS...] VENTREL_EVAL
set -u
export LC_ALL=C.UTF-8
eval_cmd=("$@")
[ ${#eval_cmd[@]} -ge 1 ] || { echo "usage: $0 [EMULATOR...] VENTREL_EVAL" >&2; exit 2; }

hair=$'\xe2\x80\x8a'
minus=$'\xe2\x88\x92'
rouble=$'\xe2\x82\xbd'
euro=$'\xe2\x82\xac'
# Plain mode takes its separators from the system: fixed here so every platform prints alike.
fmt=(--decimal-separator . --thousand-separator , --currency-format 1)
failures=0 count=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check NAME EXIT STDOUT STDERR_PART INPUT ARGS...: runs ventrel-eval with ARGS on INPUT and
# compares the exit code and every byte of standard output; standard error must contain
# STDERR_PART.
check() {
  local name=$1 want_rc=$2 want_out=$3 want_err=$4 input=$5
  shift 5
  count=$((count + 1))
  printf '%s' "$input" >"$tmp/in"
  "${eval_cmd[@]}" "$@" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  printf '%s' "$want_out" >"$tmp/want"
  if [ "$rc" != "$want_rc" ] || ! cmp -s "$tmp/out" "$tmp/want" ||
    { [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$tmp/err"; }; then
    failures=$((failures + 1))
    echo "FAIL: $name: exit $rc (want $want_rc)"
    echo "  got:  $(od -An -c "$tmp/out" | head -3 | tr -s ' ')"
    echo "  want: $(od -An -c "$tmp/want" | head -3 | tr -s ' ')"
    echo "  stderr: $(head -c 300 "$tmp/err")"
  fi
}

# Plain mode: lines summed, CR LF read as line breaks, LF written.
check "lines are summed" 0 $'6\n' "" $'1\n2\n3\n' "${fmt[@]}"
check "CR LF in, LF out" 0 $'6\n1+2+3\n' "" $'1\r\n2\r\n3\r\n' "${fmt[@]}" --formula
check "-e lines" 0 $'1,550.5\n' "" "" "${fmt[@]}" -e 1200 -e 350.50
# A 0x1A byte is a character like any other, not the end of the input.
check "0x1A does not end the input" 1 $'?\n' "(line 1, column 11)" $'5 apples\x1a 3\n2\n' "${fmt[@]}"
check "18 digits" 0 $'0.333333333333333333\n' "" "1/3" "${fmt[@]}" --decimals 18
check "error with its place" 1 $'?\n' "Missing operator between values (line 2, column 3)" $'1\n2 3\n' "${fmt[@]}"

# Arguments in UTF-8, whatever the system's code page.
check "currency sign argument" 0 "3,872${hair}${rouble}"$'\n' "" '100$' "${fmt[@]}" --currency "$rouble"
check "euro sign argument" 0 "100${hair}${euro}"$'\n' "" "100${euro}" "${fmt[@]}" --currency "$euro"
check "euro sign in -e" 0 "200${hair}${euro}"$'\n' "" "" "${fmt[@]}" -e "100${euro}" -e "100${euro}"

# Rates as the desktop's rates editor reads them: sign, exponent, 0 and negative ones.
check "negative rate" 0 "${minus}${hair}3,872${hair}${rouble}"$'\n' "" '100$' "${fmt[@]}" \
  --rate '$=-38.72' --currency "$rouble"
check "negative rate with exponent" 0 "${minus}${hair}3,872${hair}${rouble}"$'\n' "" '100$' \
  "${fmt[@]}" --rate='$=-3.872E+1' --currency "$rouble"
check "rate with plus and blanks" 0 "5${hair}${rouble}"$'\n' "" '10$' "${fmt[@]}" \
  --rate '$= +.5 ' --currency "$rouble"
check "zero rate" 1 $'?\n' "Currency rate is not available" '10$' "${fmt[@]}" \
  --rate '$=0' --currency "$rouble"
check "rate that does not convert" 2 "" "--rate" '1' --rate '$=1,5'

# Usage errors and invalid UTF-8.
check "unknown option" 2 "" "unknown option" '1' --frobnicate
check "invalid UTF-8" 2 "" "" $'1\xff\n'

# Batch mode: answers byte for byte, negative rates included.
check "batch" 0 '{"value": {"tag": "$", "float": 1.00000000000000000000e+02}, "output": "'"${minus}${hair}"'3,872'"${hair}${rouble}"'", "formula": "100$", "error": null, "tokens": [{"tag": "$", "pos": 0, "len": 4}]}
{"value": {"tag": "№", "float": 3.33333333333333333342e-01}, "output": "0.333333333333333333", "formula": "1/3", "error": null, "tokens": [{"tag": "№", "pos": 0, "len": 1}, {"tag": "/", "pos": 1, "len": 1}, {"tag": "№", "pos": 2, "len": 1}]}
{"error": {"message": "bad request: each rate must be a decimal number in a string", "pos": 0, "len": 0}}
' "" '{"text": "100$", "currency": "₽", "rates": {"$": " -3872e-2 "}}
{"text": "1/3", "decimals": 18}
{"text": "1", "rates": {"$": "1e"}}
' --batch

echo "$count cases, $failures failed"
[ "$failures" -eq 0 ]
