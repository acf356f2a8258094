#!/usr/bin/env bash
# ventrel-eval --batch reads a plain request ({"text": "..."} with no escape in it) by itself and
# leaves every other one to the JSON library: the same request written both ways must get the
# same answer, byte for byte. The library's way is forced by escaping every character of the
# text as \uXXXX, or by a field after the text.
#   batch_reading.sh [EMULATOR ARGS...] VENTREL_EVAL
set -u
export LC_ALL=C.UTF-8
eval_cmd=("$@")
[ ${#eval_cmd[@]} -ge 1 ] || { echo "usage: $0 [EMULATOR...] VENTREL_EVAL" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Texts whose answers hold the characters an answer keeps as they are: DEL, non-ASCII signs,
# line separators. (A plain request has no quote, backslash or control character in its text.)
texts=($'1+2' $'100$+10%' $'5\x7f3' $'\xe2\x82\xac5+\xc2\xa33' $'1\xe2\x80\xa82' $'1 000'
  $'(1' $'2(3)' '' ' ' $'\xc3\xa9' $'5$\xe2\x80\xa9-1k' $'1/0' $'99999999999999999999'
  $'1,5' 'x')

escaped() { # the text with every UTF-16 unit written \uXXXX
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 |
    tr -d ' \n' | sed 's/\(....\)/\\u\1/g'
}

: >"$tmp/plain" && : >"$tmp/library"
for text in "${texts[@]}"; do
  printf '{"text":"%s"}\n' "$text" >>"$tmp/plain"
  printf '{"text":"%s"}\n' "$(escaped "$text")" >>"$tmp/library"
  printf ' {\t"text" : "%s" }\r\n' "$text" >>"$tmp/plain"
  printf '{"text":"%s","showImplied":true}\n' "$text" >>"$tmp/library"
done
# Not plain, and read alike by the library either way.
printf '%s\n' '{"text":"1"}x' '{"text":"1","text":"2"}' '{"text":"1' '{"text":1}' '{}' >>"$tmp/plain"
printf '%s\n' '{"text":"1"}x' '{"text":"1","text":"2"}' '{"text":"1' '{"text":1}' '{}' >>"$tmp/library"

"${eval_cmd[@]}" --batch <"$tmp/plain" >"$tmp/plain.out" || { echo "FAIL: exit $?"; exit 1; }
"${eval_cmd[@]}" --batch <"$tmp/library" >"$tmp/library.out" || { echo "FAIL: exit $?"; exit 1; }
lines=$(wc -l <"$tmp/plain")
if [ "$(wc -l <"$tmp/plain.out")" != "$lines" ] || ! cmp -s "$tmp/plain.out" "$tmp/library.out"; then
  echo "FAIL: answers differ"
  diff "$tmp/plain.out" "$tmp/library.out" | head -20
  exit 1
fi
echo "$lines requests, read alike"
