#!/usr/bin/env bash
# The Wine prefix of one test run: "make" creates it afresh, headless and
# bounded in time, starts its server for the whole run (by default it ends
# three seconds after its last program, and the next test would wait for a
# new one) and runs one program in it, so that no test pays for the first
# start; "down" ends the server.
#   prefix.sh make|down PREFIX WINE WINESERVER
set -euo pipefail
action=$1 prefix=$2 wine=$3 wineserver=$4
export WINEPREFIX=$prefix WINEDEBUG=-all
# No .NET or HTML engine installers, no desktop menu entries, no window.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
case $action in
  make)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    timeout 180 "$wine" wineboot --init </dev/null >/dev/null 2>&1
    timeout 60 "$wineserver" -w
    test -f "$prefix/system.reg"
    "$wineserver" -p </dev/null >/dev/null 2>&1
    LC_ALL=C.UTF-8 timeout 120 "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  down)
    "$wineserver" -k 2>/dev/null || true
    ;;
esac
