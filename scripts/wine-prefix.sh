#!/usr/bin/env bash
# Makes the Wine prefix that WINEPREFIX names, when it is not there yet. A new
# prefix takes a few seconds to make; every script that needs one comes here.
set -euo pipefail
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
