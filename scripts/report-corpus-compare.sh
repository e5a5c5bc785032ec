#!/usr/bin/env bash
# Sets the placeholder code of a commit beside the template corpus of this checkout:
# builds tests/report/TemplateCorpusCompare.cpp against that commit's report/ sources and
# runs it over tests/report/template-corpus.jsonl.
#
#   scripts/report-corpus-compare.sh COMMIT [--made]
#
# Prints one line a row (ok or DIFF on each reading) and the counts per family; --made also
# shows what each reading made where it differs from the row.
set -euo pipefail

commit=${1:?usage: report-corpus-compare.sh COMMIT [--made]}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git -C "$here" archive "$commit" report | tar -x -C "$work"
# The placeholder code: the template statement's parts (Sql*), the parser reading (Pg*) and
# the tracker's reading, whichever of them the commit has.
sources=()
for f in "$work"/report/Sql*.cpp "$work"/report/Pg*.cpp "$work"/report/TrackerReading.cpp; do
  [[ -f $f ]] && sources+=("$f")
done
libs=()
[[ -f $work/report/PgReading.cpp ]] && libs+=(-lpg_query)

# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC -o "$work/compare" \
  -I"$work" -I"$here/tests/report" $(pkg-config --cflags Qt6Core) \
  "${sources[@]}" "$here/tests/report/TemplateCorpus.cpp" "$here/tests/report/TemplateCorpusCompare.cpp" \
  $(pkg-config --libs Qt6Core) "${libs[@]}"
"$work/compare" "$here/tests/report/template-corpus.jsonl" "$@"
