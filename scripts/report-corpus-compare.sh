#!/usr/bin/env bash
# Sets the placeholder code of one or more commits beside the template corpus of this
# checkout: builds tests/report/TemplateCorpusCompare.cpp against each commit's report/
# sources and runs it over tests/report/template-corpus.jsonl.
#
#   scripts/report-corpus-compare.sh COMMIT [--made]
#       one line a row (ok or DIFF on each reading) and the counts per family; --made also
#       shows what each reading made where it differs from the row
#   scripts/report-corpus-compare.sh COMMIT COMMIT...
#       the commits side by side: one line a row with each commit's ok or DIFF per reading,
#       then each commit's counts per family
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commits=()
options=()
for a in "$@"; do
  if [[ $a == --* ]]; then options+=("$a"); else commits+=("$a"); fi
done
(( ${#commits[@]} )) || { echo "usage: report-corpus-compare.sh COMMIT... [--made]" >&2; exit 2; }

# The compare tool against one commit's placeholder code; its output in $work/N.out.
compare() {
  local n=$1 commit=$2 tree=$work/tree$1
  mkdir -p "$tree"
  git -C "$here" archive "$commit" report | tar -x -C "$tree"
  local sources=() libs=() f
  # The sources of the placeholder library where the commit has one; before it, the files
  # that held the placeholder code.
  local names
  names=$(sed -n '/add_library(lumaro_report_sql/,/)/p' "$tree/report/CMakeLists.txt" | grep -o '[A-Za-z]*\.cpp' || true)
  [[ -n $names ]] || names="SqlTemplate.cpp SqlClauseTracker.cpp"
  for f in $names; do
    sources+=("$tree/report/$f")
  done
  [[ -f $tree/report/PgReading.cpp ]] && libs+=(-lpg_query)
  # shellcheck disable=SC2046
  g++ -std=c++20 -O1 -fPIC -o "$tree/compare" \
    -I"$tree" -I"$here/tests/report" $(pkg-config --cflags Qt6Core) \
    "${sources[@]}" "$here/tests/report/TemplateCorpus.cpp" "$here/tests/report/TemplateCorpusCompare.cpp" \
    $(pkg-config --libs Qt6Core) "${libs[@]}"
  "$tree/compare" "$here/tests/report/template-corpus.jsonl" "${options[@]}" > "$work/$n.out"
}

if (( ${#commits[@]} == 1 )); then
  compare 0 "${commits[0]}"
  cat "$work/0.out"
  exit 0
fi

header="line\tfamily"
for i in "${!commits[@]}"; do
  compare "$i" "${commits[$i]}"
  header+="\t${commits[$i]}"
done
echo -e "$header"
# Row lines are "line<TAB>family<TAB>pg:..<TAB>ms:..<TAB>any:.."; the first file gives the
# line and family, every file its three readings.
awk -F'\t' '
  FNR == 1 { file++ }
  NF == 5 && $1 ~ /^[0-9]+$/ {
    if (file == 1) { order[++rows] = $1; family[$1] = $2 }
    cell[$1, file] = $3 " " $4 " " $5
  }
  END {
    for (r = 1; r <= rows; r++) {
      line = order[r] "\t" family[order[r]]
      for (f = 1; f <= file; f++) line = line "\t" cell[order[r], f]
      print line
    }
  }' "$work"/[0-9]*.out
for i in "${!commits[@]}"; do
  echo
  echo "${commits[$i]}:"
  sed -n '/^family\t/,$p' "$work/$i.out"
done
