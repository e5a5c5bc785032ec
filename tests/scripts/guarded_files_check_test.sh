#!/usr/bin/env bash
# Runs scripts/guarded-files-check.sh on a table of made-up source folders, one source
# line each, and compares its exit status and listing with what each case wants: a direct
# call that makes, writes or removes a file by name outside platform/base fails the check
# and is listed, unless a comment says why it stays; calls in platform/base and the tests,
# reads, and members of containers that share a name with a file call pass.
#     guarded_files_check_test.sh CHECK-SCRIPT
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME PATH WANT-STATUS LINE...: a folder whose only source is PATH holding the lines.
case_() {
  local name=$1 path=$2 want=$3
  shift 3
  local root="$work/$name"
  mkdir -p "$(dirname "$root/$path")"
  printf '%s\n' "$@" >"$root/$path"
  local out status
  out=$(bash "$check" "$root" 2>&1)
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL $name: exit $status, wanted $want"
    echo "$out" | sed 's/^/    /'
    failed=1
    return
  fi
  # A failure names the file and line of the call.
  if [ "$want" = 1 ] && ! grep -q "^NO REASON $path:[0-9]*: " <<<"$out"; then
    echo "FAIL $name: the listing does not name $path"
    echo "$out" | sed 's/^/    /'
    failed=1
    return
  fi
  echo "ok   $name"
}

case_ direct_qfile_remove app/history/Old.cpp 1 "void drop(const QString &path)" "{" "    QFile::remove(path);" "}"
case_ qfile_member_remove controls/x/Store.cpp 1 "    if (!f.remove() && f.exists())"
case_ qdir_mkpath platform/com/Place.cpp 1 "    if (!QDir().mkpath(info.absolutePath()))"
case_ qdir_remove_recursively report/Run.cpp 1 "    QDir(profile).removeRecursively();"
case_ posix_unlink tools/x/main.cpp 1 "    ::unlink(path.c_str());"
case_ posix_open_for_writing app/x/Log.cpp 1 "    const int fd = ::open(p, O_WRONLY | O_CREAT, 0644);"
case_ openat_creating controls/x/Copy.cpp 1 "    return ::openat(m_fd, name, O_WRONLY | O_CREAT | O_EXCL, 0600);"
case_ qfile_open_for_writing app/x/Export.cpp 1 "    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))"
case_ qsavefile app/x/Save.cpp 1 "    QSaveFile out(path);"
case_ fopen cipher/x/Dump.c 1 "    FILE *out = fopen(path, \"w\");"
case_ ofstream enlister/x/Out.cpp 1 "    std::ofstream out(path);"
case_ picture_saved_by_name tools/x/Shot.cpp 1 "    const bool saved = window.grab().save(shot);"
case_ process_output_to_a_file report/x/Run.cpp 1 "    process.setStandardOutputFile(logFile, QIODevice::Append);"
case_ a_reason_left_empty app/x/Drop.cpp 1 "    // outside the guarded layer:" "    QFile::remove(path);"
case_ the_reason_two_lines_up app/x/Drop.cpp 1 "    // outside the guarded layer: a file of our own" "" "    QFile::remove(path);"

case_ reason_on_the_line_above app/x/Drop.cpp 0 "    // outside the guarded layer: the program's own private folder" "    QFile::remove(path);"
case_ reason_on_the_same_line app/x/Drop.cpp 0 "    QFile::remove(path); // outside the guarded layer: the program's own private folder"
case_ in_the_guarded_layer platform/base/LinkGuard.cpp 0 "    ::unlinkat(folder, name, 0);" "    QFile::remove(path);"
case_ in_the_tests tests/x/DropTest.cpp 0 "    QFile::remove(path);" "    QDir().mkpath(folder);"
case_ in_a_comment app/x/Drop.cpp 0 "    // QFile::remove(path) would follow a planted link"
case_ reads app/x/Read.cpp 0 "    if (!file.open(QIODevice::ReadOnly))" "    const int fd = ::open(p, O_RDONLY | O_CLOEXEC);"
case_ through_the_layer app/x/Log.cpp 0 "    platform::openGuarded(path, O_WRONLY | O_APPEND | O_CREAT, 0666);" \
  "    platform::removeGuarded(path);" "    platform::makePathGuarded(folder);"
case_ container_members app/x/Queue.cpp 0 "    m_files.remove(station);" "    text.truncate(room);" "    list.remove(0);" \
  "    std::remove(v.begin(), v.end(), 0);"
case_ output_to_nowhere report/x/Box.cpp 0 "    box.setStandardOutputFile(QProcess::nullDevice());"
case_ picture_into_a_buffer platform/x/Bag.cpp 0 "    image.save(&buffer, \"PNG\");"

exit "$failed"
