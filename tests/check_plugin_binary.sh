#!/usr/bin/env bash
# Checks a built plug-in as the host sees it: a PE32 DLL whose only export is
# ENTRYPOINT at ordinal 1, with no decorated second name, importing only from
# Windows system DLLs (no mingw runtime DLL has to lie beside it).
set -euo pipefail
plugin="$1"
dump="$(i686-w64-mingw32-objdump -p "$plugin")"
fail() { echo "$plugin: $*"; exit 1; }

grep -q '^Magic.*010b' <<<"$dump" || fail "not a PE32 image"
exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s*\[\s*[0-9]+\]' || true)"
[ "$(wc -l <<<"$exports")" -eq 1 ] || fail "expected one export, found: $exports"
grep -qE '^\s*\[\s*0\] ENTRYPOINT$' <<<"$exports" || fail "the export is not ENTRYPOINT: $exports"
grep -qE '^\s*\[\s*0\] \+base\[\s*1\]' <<<"$dump" || fail "ENTRYPOINT is not at ordinal 1"

allowed='^(KERNEL32|USER32|GDI32|COMDLG32|ADVAPI32|SHELL32|msvcrt|KVFILE)\.dll$'
while read -r dll; do
    grep -qiE "$allowed" <<<"$dll" || fail "imports from $dll"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
echo "$plugin: one export, ENTRYPOINT at ordinal 1; imports: $(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr '\n' ' ')"
