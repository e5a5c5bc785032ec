#!/usr/bin/env bash
# The long fuzz run, by hand and not in CI: every target (or those named) for ten minutes
# (or the seconds given) from a random seed, so each run explores anew and may find what
# no earlier run did.
#     scripts/fuzz-long.sh [seconds per target] [target ...]
# A finding's input lands in build-fuzz/findings/<target>-crash-... with the target's log.
# What it finds joins the corpus: once the fault is mended, or the input is accepted with
# its reason in the target, the input goes into fuzz/corpus/<target> under a name that
# says what it shows, and a test case holds it; from then on CI's fixed-seed step
# (scripts/fuzz.sh) runs it every time. The inputs that reached new code stay in
# build-fuzz/new-inputs/<target> until the next run; to add them to the seed corpus:
#     build-fuzz/fuzz/<target> -merge=1 fuzz/corpus/<target> build-fuzz/new-inputs/<target>
exec "$(dirname "$0")/fuzz.sh" --explore "${1:-600}" "${@:2}"
