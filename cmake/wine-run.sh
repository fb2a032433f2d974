#!/usr/bin/env bash
# Runs a Windows program under Wine, for ctest and the test scripts. Wine's
# background services inherit the program's output handles and outlive it, so
# its output goes through files: a pipe would never see its end. Standard
# output and standard error stay apart, with Windows' line ends made Unix ones
# (a carriage return within a line, as a progress bar writes it, stays); the
# exit code is the program's.
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err" </dev/null
status=$?
sed 's/\r$//' "$out"
sed 's/\r$//' "$err" >&2
exit $status
