#!/bin/sh
# Runs a Windows program under Wine for CMake and CTest (the emulator of a cross build): quiet,
# that is with Wine's own messages off, unless WINEDEBUG says otherwise.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
