#!/usr/bin/env bash
# Lists the places in the programs' sources that make, write, replace or remove a file or
# folder by name themselves instead of through the guarded layer in platform/base, and
# fails when one of them does not say why it may. The layer applies the rule for files in
# shared folders (README, "Files in shared folders"); a direct call escapes it unseen.
#
#   scripts/guarded-files-check.sh [source folder]     (default: this repository)
#
# Looked at: every C/C++ source below the folder except platform/base (the layer itself),
# tests/, bench/ and fuzz/ (which make their own fixtures) and build folders. A direct call
# that must stay carries a comment of this form on its own line or on the line above:
#
#   // outside the guarded layer: <why, in a few words>
#
# Every direct call found is listed ("kept", or "NO REASON" without the comment, then
# file:line: text). Exit status: 0 when each carries the comment, 1 when one does not,
# 2 on a usage error.
set -euo pipefail

root=${1:-"$(dirname "$0")/.."}
if [ ! -d "$root" ]; then
  echo "guarded-files-check: no folder $root" >&2
  exit 2
fi
cd "$root"

marker='outside the guarded layer: *[^ ]'

# What makes, writes, replaces or removes a file or folder by name (Perl regexes, one a
# line). A member call on an object (".remove(", "->rename(") is not the C function.
patterns=(
  # Qt: by a file's name, or a QFile/QDir member that acts on the name
  '\bQFile::(remove|rename|copy|link|moveToTrash|resize|setPermissions)\b'
  '\.(remove|moveToTrash)\(\s*\)'
  '\.(mkdir|mkpath|rmdir|rmpath|removeRecursively|rename)\('
  '\b(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings|QPdfWriter|QImageWriter|QTextDocumentWriter)\b'
  '\.open\(\s*(QIODevice|QFile|QFileDevice)::[^)]*(WriteOnly|ReadWrite|Append|Truncate|NewOnly)'
  'setStandard(Output|Error)File\((?!\s*QProcess::nullDevice)'
  'setOutputFileName\('
  '\.save\(\s*[^&)\s]'
  # C and POSIX: by a path
  '(^|[^.>:\w])(::)?(unlink|unlinkat|rmdir|mkdir|mkdirat|rename|renameat2?|symlink|symlinkat|linkat|creat|mkfifo|mknod|truncate|chmod|chown|lchown|mkstemp|mkostemp|mkdtemp|tmpfile|fopen|freopen)\s*\('
  '(^|[^.>:\w])(::)?open(at)?\s*\([^;]*\bO_(CREAT|WRONLY|RDWR|TRUNC|APPEND)\b'
  # C++
  '\b(std::)?[ow]?fstream\b'
  '\b(std::filesystem|fs)::(remove|remove_all|create_directory|create_directories|rename|copy|copy_file|create_symlink|create_directory_symlink|create_hard_link|resize_file|permissions)\b'
)
joined=""
for pattern in "${patterns[@]}"; do
  joined+="${joined:+|}(?:$pattern)"
done

mapfile -d '' files < <(find . \
  \( -path ./platform/base -o -path ./tests -o -path ./bench -o -path ./fuzz -o -path './build*' -o -path ./.git \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.hpp' \) -print0 | sort -z)

unmarked=0
listed=0
for file in "${files[@]}"; do
  while IFS=: read -r line _; do
    text=$(sed -n "${line}p" "$file")
    # A comment line that mentions a call is no call, nor is an #include.
    if [[ "$text" =~ ^[[:space:]]*(//|\*|/\*|#[[:space:]]*include) ]]; then
      continue
    fi
    listed=$((listed + 1))
    above=""
    if [ "$line" -gt 1 ]; then
      above=$(sed -n "$((line - 1))p" "$file")
    fi
    where="${file#./}:$line: ${text#"${text%%[![:space:]]*}"}"
    if grep -qE "$marker" <<<"$text" || { [[ "$above" =~ ^[[:space:]]*// ]] && grep -qE "$marker" <<<"$above"; }; then
      echo "kept      $where"
      continue
    fi
    echo "NO REASON $where"
    unmarked=$((unmarked + 1))
  done < <(grep -nP -- "$joined" "$file" || true)
done

if [ "$unmarked" -gt 0 ]; then
  echo "guarded-files-check: $unmarked of $listed direct file calls outside platform/base say not why they may" \
       "stay; use the guarded layer (platform/base/LinkGuard.h) or add" \
       "'// outside the guarded layer: <why>' on the line or the line above" >&2
  exit 1
fi
echo "guarded-files-check: $listed direct file calls outside platform/base, each with its reason"
