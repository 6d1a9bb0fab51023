#!/usr/bin/env bash
# Runs a Windows program under Wine with the settings the test run exported
# (WINEPREFIX, DISPLAY). Quiet by default, but a missing DLL is still reported.
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
