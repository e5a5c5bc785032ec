#!/usr/bin/env bash
# The long fuzz run: every target for ten minutes (or the seconds given).
exec "$(dirname "$0")/fuzz.sh" "${1:-600}"
