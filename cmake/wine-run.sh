#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest. Wine's background services
# inherit the program's output handles and outlive it, so the output goes
# through a file: a pipe to ctest would never see its end.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
wine "$@" >"$log" 2>&1 </dev/null
status=$?
tr -d '\r' <"$log"
exit $status
