#!/usr/bin/env bash
# Runs scripts/guarded-files-check.sh on a made-up source folder whose files are compiled
# here, with the build's compilers and the Qt and SQLite headers, into a made-up build
# folder: each direct file call, whatever its spelling, is listed at its line and fails
# the check unless a real comment gives one of the check's reasons (code loaded by its
# path, the office's file access and its saves through a dispatch command among them, and
# opens whose write mode is built in steps or through a reference); reads, calls through
# the guarded layer, calls in the tests and in the layer's own files, and members that
# share a name with a file call are not listed. The calls that fail are then left out and
# the same check passes.
#     guarded_files_check_test.sh CHECK-SCRIPT C++-COMPILER C-COMPILER INCLUDE-DIRS
# INCLUDE-DIRS: the Qt and SQLite header folders, separated by '|'.
set -uo pipefail
check=$1 cxx=$2 cc=$3
IFS='|' read -r -a include_dirs <<<"$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
includes=(-I "$work/src")
for dir in "${include_dirs[@]}"; do
  [ -n "$dir" ] && includes+=(-I "$dir")
done

mkdir -p "$work/src"
cat >"$work/src/pre.h" <<'EOF'
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QList>
#include <QLocalServer>
#include <QPixmap>
#include <QPluginLoader>
#include <QProcess>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
namespace platform {
int openGuarded(const QString &path, int flags, int mode = 0);
bool removeGuarded(const QString &path);
bool makePathGuarded(const QString &path);
}
// Stands for an office interface of the generated UNO headers: its type name in the
// object, its method called through its table.
struct XStorable {
    virtual void storeAsURL(const QString &url) = 0;
};
inline const char *storableTypeName() { return "com.sun.star.frame.XStorable"; }
// The office's file access, known by its name in the debug information, and its
// dispatch helper, by its type name.
struct XSimpleFileAccess3 {
    virtual void kill(const QString &url) = 0;
    virtual void copy(const QString &from, const QString &to) = 0;
    virtual void move(const QString &from, const QString &to) = 0;
    virtual void createFolder(const QString &url) = 0;
    virtual void writeFile(const QString &url, const QByteArray &data) = 0;
    virtual bool exists(const QString &url) = 0;
};
struct XDispatchHelper {
    virtual void executeDispatch(void *provider, const QString &command, const QString &frame, int flags) = 0;
};
inline const char *dispatchHelperTypeName() { return "com.sun.star.frame.XDispatchHelper"; }
EOF

# case NAME PATH WANT LINES SOURCE-LINE...: a source file of the made-up tree. WANT is
# "listed" (NO REASON at one of LINES, "first-last", or "file" for a call with no call
# site in the code, listed with its file), "written" (listed there as an open with a
# write mode), "kept" (kept there, no NO REASON for the file) or "clean" (the file is not
# named at all).
names=() paths=() wants=() lines=()
case_() {
  names+=("$1") paths+=("$2") wants+=("$3") lines+=("$4")
  mkdir -p "$(dirname "$work/src/$2")"
  printf '%s\n' "${@:5}" >"$work/src/$2"
}

pre='#include "pre.h"'
# Spellings that reach a file by its name, each listed.
case_ qfile_remove app/a/Old.cpp listed 3 "$pre" "void drop(const QString &path) {" "    QFile::remove(path);" "}"
case_ qfile_member_remove controls/a/Store.cpp listed 4 "$pre" "bool drop(const QString &path) {" "    QFile f(path);" \
  "    return f.remove() || !f.exists();" "}"
case_ std_remove app/b/Drop.cpp listed 2 "$pre" "int drop(const char *p) { return std::remove(p); }"
case_ std_rename app/c/Move.cpp listed 2 "$pre" "int move(const char *a, const char *b) { return std::rename(a, b); }"
case_ bare_remove app/d/Drop.cpp listed 2 "$pre" "int drop(const char *p) { return remove(p); }"
case_ qdir_object_remove app/e/Drop.cpp listed 2 "$pre" "bool drop(const QString &x, const QString &name) { return QDir(x).remove(name); }"
case_ qdir_arrow_mkpath app/f/Make.cpp listed 2 "$pre" "bool make(QDir *dir) { return dir->mkpath(QStringLiteral(\"a/b\")); }"
case_ qdir_remove_recursively report/a/Run.cpp listed 2 "$pre" "void clear(const QString &profile) { QDir(profile).removeRecursively(); }"
case_ qfile_copy app/g/Copy.cpp listed 3 "$pre" "bool copy(QFile &file, const QString &to) {" "    return file.copy(to);" "}"
case_ qfile_link app/h/Link.cpp listed 2 "$pre" "bool link(QFile &file, const QString &to) { return file.link(to); }"
case_ qfile_resize app/i/Cut.cpp listed 2 "$pre" "bool cut(QFile &file) { return file.resize(0); }"
case_ qfile_set_permissions app/j/Mode.cpp listed 2 "$pre" "bool open(QFile &file) { return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOther); }"
case_ open_mode_in_a_variable app/k/Log.cpp listed 7 "$pre" "bool log(const QString &path, bool append) {" \
  "    QFile file(path);" "    QIODevice::OpenMode mode = QIODevice::ReadOnly;" "    if (append)" "        mode = QIODevice::Append;" \
  "    return file.open(mode);" "}"
case_ open_mode_unknown app/l/Log.cpp listed 4 "$pre" "bool log(const QString &path, QIODevice::OpenMode how) {" \
  "    QFile file(path);" "    return file.open(how);" "}"
case_ open_through_a_pointer app/ka/Log.cpp listed 3 "$pre" "bool log(QFileDevice *file, QIODevice::OpenMode how) {" \
  "    return file->open(how | QIODevice::Append);" "}"
case_ open_write_only_base app/m/Export.cpp listed 4 "$pre" "bool write(const QString &path) {" "    QFile file(path);" \
  "    return file.open(QIODeviceBase::WriteOnly);" "}"
case_ open_mode_on_the_next_line app/n/Export.cpp listed 4-5 "$pre" "bool write(const QString &path) {" "    QFile file(path);" \
  "    return file.open(QIODevice::ReadOnly" "                     | QIODevice::Truncate);" "}"
case_ call_over_two_lines app/o/Drop.cpp listed 3-4 "$pre" "void drop(const QString &path) {" "    QFile::remove(" "        path);" "}"
case_ macro app/p/Drop.cpp listed 4 "$pre" "#define DROP(p) QFile::remove(p)" "void drop(const QString &path) {" "    DROP(path);" "}"
case_ type_alias app/q/Drop.cpp listed 4 "$pre" "using Gone = QFile;" "void drop(const QString &path) {" "    Gone::remove(path);" "}"
case_ function_alias app/r/Drop.cpp listed 4 "$pre" "static int (*const gone)(const char *) = ::unlink;" "void drop(const char *p) {" \
  "    gone(p);" "}"
case_ namespace_alias app/s/Drop.cpp listed 3 "$pre" "namespace fs = std::filesystem;" "bool drop(const fs::path &p) { return fs::remove_all(p) > 0; }"
case_ sqlite3_open app/t/Db.cpp listed 3 "$pre" "int openDb(const char *path, sqlite3 **db) {" "    return sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);" "}"
case_ sqlite3_open_plain app/u/Db.cpp listed 2 "$pre" "int openDb(const char *path, sqlite3 **db) { return sqlite3_open(path, db); }"
case_ qsqldatabase_name app/v/Db.cpp listed 4 "$pre" "void name(const QString &path) {" "    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral(\"QSQLITE\"));" \
  "    db.setDatabaseName(path);" "}"
case_ system_rm app/w/Drop.cpp listed 2 "$pre" "int drop() { return std::system(\"rm -rf /tmp/x\"); }"
case_ rm_started app/x/Drop.cpp listed 2 "$pre" "int drop(const QString &p) { return QProcess::execute(QStringLiteral(\"rm\"), {p}); }"
case_ cxx_file tools/a/Drop.cxx listed 2 "$pre" "void drop(const char *p) { ::unlink(p); }"
case_ c_file cipher/a/Dump.c listed 3 "#include <stdio.h>" "FILE *dump(const char *path) {" "    return fopen(path, \"w\");" "}"
case_ new_file_in_platform_base platform/base/NewHelper.cpp listed 2 "$pre" "void drop(const QString &path) { QFile::remove(path); }"
case_ posix_open_writing app/y/Log.cpp listed 2 "$pre" "int log(const char *p) { return ::open(p, O_WRONLY | O_CREAT, 0644); }"
case_ openat_creating controls/b/Copy.cpp listed 2 "$pre" "int copy(int at, const char *name) { return ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL, 0600); }"
case_ posix_flags_in_a_variable app/z/Log.cpp listed 4 "$pre" "int log(const char *p) {" "    const int flags = O_RDWR | O_CLOEXEC;" \
  "    return ::open(p, flags);" "}"
case_ qsavefile app/aa/Save.cpp listed 2 "$pre" "bool save(const QString &p) { QSaveFile out(p); return out.open(QIODevice::WriteOnly) && out.commit(); }"
case_ ofstream enlister/a/Out.cpp listed 2 "$pre" "void out(const char *p) { std::ofstream out(p); out << 1; }"
case_ fstream_written enlister/b/Out.cpp listed 2 "$pre" "void out(const char *p) { std::ifstream in(p, std::ios::in | std::ios::out); }"
case_ picture_by_name tools/b/Shot.cpp listed 2 "$pre" "bool shot(const QPixmap &p, const QString &name) { return p.save(name); }"
case_ process_output_to_a_file report/b/Run.cpp listed 2 "$pre" "void run(QProcess &process, const QString &logFile) { process.setStandardOutputFile(logFile, QIODevice::Append); }"
case_ office_save_by_url controls/c/Save.cpp listed 3 "$pre" "const char *typeName() { return storableTypeName(); }" \
  "void save(XStorable *doc, const QString &url) { doc->storeAsURL(url); }"
case_ address_in_a_table app/ah/Table.cpp listed file "$pre" "int (*dropping[])(const char *) = {::unlink};"
# Modes built in steps and changed through a reference or pointer.
case_ open_mode_built_with_or app/ai/Log.cpp written 6 "$pre" "bool log(const QString &path) {" "    QFile file(path);" \
  "    QIODevice::OpenMode mode = QIODevice::ReadOnly;" "    mode |= QIODevice::Append;" "    return file.open(mode);" "}"
case_ fopen_mode_built_with_plus app/aj/Log.cpp written 5 "$pre" "std::FILE *log(const char *p) {" \
  "    std::string mode = \"r\";" "    mode += \"+\";" "    return std::fopen(p, mode.c_str());" "}"
case_ fopen_mode_in_a_char_array app/ak/Log.cpp written 5 "$pre" "std::FILE *log(const char *p) {" \
  "    char mode[4] = \"r\";" "    mode[0] = 'a';" "    return std::fopen(p, mode);" "}"
case_ open_mode_through_a_reference app/al/Log.cpp written 7 "$pre" \
  "static void widen(QIODevice::OpenMode &flags) { flags |= QIODevice::Append; }" "bool log(const QString &path) {" \
  "    QFile file(path);" "    QIODevice::OpenMode how = QIODevice::ReadOnly;" "    widen(how);" "    return file.open(how);" "}"
case_ fopen_mode_through_a_bound_reference app/am/Log.cpp written 6 "$pre" "std::FILE *log(const char *p) {" \
  "    std::string mode = \"r\";" "    std::string &m = mode;" "    m.append(\"+\");" "    return std::fopen(p, mode.c_str());" "}"
case_ posix_flags_through_a_pointer app/an/Log.cpp written 6 "$pre" "static void addWrite(int *f) { *f |= O_RDWR; }" \
  "int log(const char *p) {" "    int flags = O_RDONLY;" "    addWrite(&flags);" "    return ::open(p, flags);" "}"
# Code loaded by its path, and a socket file removed by its name.
case_ dlopen_by_path platform/c/Load.cpp listed 2 "$pre" "void *load(const char *p) { return dlopen(p, RTLD_LOCAL | RTLD_NOW); }"
case_ qlibrary_named app/ba1/Lib.cpp listed 3 "$pre" "bool load(const QString &p) {" "    QLibrary library(p);" \
  "    return library.isLoaded();" "}"
case_ qlibrary_set_file_name app/ba2/Lib.cpp listed 2 "$pre" "void name(QLibrary &library, const QString &p) { library.setFileName(p); }"
case_ qlibrary_load app/ba3/Lib.cpp listed 2 "$pre" "bool load(QLibrary &library) { return library.load(); }"
case_ qlibrary_resolve_by_name app/ba4/Lib.cpp listed 2 "$pre" "QFunctionPointer entry(const QString &p) { return QLibrary::resolve(p, \"entry\"); }"
case_ qpluginloader_named app/ba5/Plugin.cpp listed 2 "$pre" "QObject *plugin(const QString &p) { QPluginLoader loader(p); return loader.instance(); }"
case_ qpluginloader_set_file_name app/ba6/Plugin.cpp listed 2 "$pre" "void name(QPluginLoader &loader, const QString &p) { loader.setFileName(p); }"
case_ qpluginloader_load app/ba7/Plugin.cpp listed 2 "$pre" "bool load(QPluginLoader &loader) { return loader.load(); }"
case_ local_server_removed app/ba8/Socket.cpp listed 2 "$pre" "bool clear(const QString &name) { return QLocalServer::removeServer(name); }"
# The office's file access and its saves through a dispatch command.
case_ office_file_kill controls/d/Files.cpp listed 2 "$pre" "void drop(XSimpleFileAccess3 *files, const QString &url) { files->kill(url); }"
case_ office_file_copy controls/e/Files.cpp listed 3 "$pre" "void copy(XSimpleFileAccess3 *files, const QString &from, const QString &to) {" \
  "    files->copy(from, to);" "}"
case_ office_file_move controls/f/Files.cpp listed 3-4 "$pre" "void move(XSimpleFileAccess3 *files, const QString &from, const QString &to) {" \
  "    files" "        ->move(from, to);" "}"
case_ office_folder_made controls/g/Files.cpp listed 2 "$pre" "void make(XSimpleFileAccess3 *files, const QString &url) { files->createFolder(url); }"
case_ office_file_written controls/h/Files.cpp listed 2 "$pre" "void write(XSimpleFileAccess3 *files, const QString &url) { files->writeFile(url, {}); }"
case_ office_save_command controls/i/Save.cpp listed 3 "$pre" "const char *typeName() { return dispatchHelperTypeName(); }" \
  "void save(XDispatchHelper *helper) { helper->executeDispatch(nullptr, QStringLiteral(\".uno:Save\"), {}, 0); }"
case_ office_save_as_in_a_table controls/j/Save.cpp listed 4 "$pre" "const char *typeName() { return dispatchHelperTypeName(); }" \
  "constexpr const char *commands[] = {\".uno:PrintPreview\"," "                                    \".uno:SaveAs\"};" \
  "void run(XDispatchHelper *helper, int k) { helper->executeDispatch(nullptr, QString::fromLatin1(commands[k]), {}, 0); }"
case_ office_command_unknown controls/k/Run.cpp listed 3 "$pre" "const char *typeName() { return dispatchHelperTypeName(); }" \
  "void run(XDispatchHelper *helper, const QString &command) { helper->executeDispatch(nullptr, command, {}, 0); }"
# Reasons that are none.
case_ reason_in_a_string app/ab/Drop.cpp listed 4 "$pre" "void drop(const QString &path) {" \
  "    std::puts(\"// outside the guarded layer (private-folder): ours\");" "    QFile::remove(path); std::puts(\"/* outside the guarded layer (private-folder): ours */\");" "}"
case_ reason_left_empty app/ac/Drop.cpp listed 4 "$pre" "void drop(const QString &path) {" "    // outside the guarded layer (private-folder):" "    QFile::remove(path);" "}"
case_ reason_without_key app/ad/Drop.cpp listed 4 "$pre" "void drop(const QString &path) {" "    // outside the guarded layer: a file of our own" "    QFile::remove(path);" "}"
case_ reason_not_on_the_list app/ae/Drop.cpp listed 4 "$pre" "void drop(const QString &path) {" "    // outside the guarded layer (trust-me): a file of our own" "    QFile::remove(path);" "}"
case_ reason_two_lines_up app/af/Drop.cpp listed 5 "$pre" "void drop(const QString &path) {" "    // outside the guarded layer (private-folder): ours" "" "    QFile::remove(path);" "}"
case_ reason_of_the_statement_before app/ag/Drop.cpp listed 5 "$pre" "void drop(const QString &a, const QString &b) {" \
  "    // outside the guarded layer (private-folder): ours" "    QFile::remove(a);" "    QFile::remove(b);" "}"

# Calls that say why, each listed as kept.
case_ reason_on_the_line_above app/ba/Drop.cpp kept 4 "$pre" "void drop(const QString &path) {" \
  "    // outside the guarded layer (private-folder): the program's own private folder" "    QFile::remove(path);" "}"
case_ reason_on_the_same_line app/bb/Drop.cpp kept 3 "$pre" "void drop(const QString &path) {" \
  "    QFile::remove(path); // outside the guarded layer (private-folder): the program's own private folder" "}"
case_ reason_above_a_long_call app/bc/Db.cpp kept 6-7 "$pre" "void name(const QString &path) {" "    QSqlDatabase db;" \
  "    // The database itself." "    // outside the guarded layer (guarded-vfs): through the VFS that judges its companions" \
  "    db.setDatabaseName(" "        path);" "}"
case_ reason_in_a_block_comment app/bd/Log.cpp kept 3 "$pre" "int log(const char *p) {" \
  "    return ::open(p, O_WRONLY | O_APPEND); /* outside the guarded layer (guarded-handle): /proc/self/fd */" "}"
case_ reason_for_an_address_in_a_table app/be/Table.cpp kept file "$pre" \
  "// outside the guarded layer (test-tool): the table's unlink drops the tool's own link" \
  "int (*dropping[])(const char *) = {::unlink};"
case_ code_load_judged platform/d/Load.cpp kept 4 "$pre" "void *load(const char *p) {" \
  "    // outside the guarded layer (code-load): the path the judge accepted just before" \
  "    return dlopen(p, RTLD_LOCAL | RTLD_NOW);" "}"
case_ library_already_loaded report/d/Has.cpp kept 3 "$pre" "bool has(const char *p) {" \
  "    void *library = dlopen(p, RTLD_LAZY | RTLD_NOLOAD); // outside the guarded layer (loaded-already): looked up" \
  "    return library != nullptr;" "}"

# Not listed: reads, the layer, the tests, containers, memory, the null device.
case_ read_only_opens app/ca/Read.cpp clean - "$pre" "bool read(const QString &path, const char *p) {" "    QFile file(path);" \
  "    const auto mode = QIODevice::ReadOnly | QIODevice::Text;" "    if (!file.open(mode) || !file.open(QIODevice::ReadOnly))" \
  "        return false;" "    const int fd = ::open(p, O_RDONLY | O_CLOEXEC);" "    const int at = ::openat(fd, p, O_NOFOLLOW);" \
  "    std::FILE *f = std::fopen(p, \"rb\");" "    std::ifstream in(p);" "    return fd >= 0 && at >= 0 && f && in;" "}"
case_ through_the_layer app/cb/Log.cpp clean - "$pre" "void log(const QString &path) {" \
  "    platform::openGuarded(path, O_WRONLY | O_APPEND | O_CREAT, 0666);" "    platform::removeGuarded(path);" \
  "    platform::makePathGuarded(path);" "}"
case_ in_the_layer platform/base/LinkGuard.cpp clean - "$pre" "void drop(int folder, const char *name, const QString &path) {" \
  "    ::unlinkat(folder, name, 0);" "    QFile::remove(path);" "}"
case_ in_the_tests tests/a/DropTest.cpp clean - "$pre" "void drop(const QString &path) {" "    QFile::remove(path);" \
  "    QDir().mkpath(path);" "}"
case_ in_a_comment app/cc/Drop.cpp clean - "$pre" "// QFile::remove(path) would follow a planted link" "void drop() {}"
case_ container_members app/cd/Queue.cpp clean - "$pre" "void trim(QList<int> &list, QString &text, std::vector<int> &v) {" \
  "    list.remove(0);" "    text.truncate(3);" "    v.erase(std::remove(v.begin(), v.end(), 0), v.end());" "}"
case_ memory_and_nowhere platform/a/Bag.cpp clean - "$pre" "bool keep(const QImage &image, QProcess &box) {" "    QBuffer buffer;" \
  "    box.setStandardOutputFile(QProcess::nullDevice());" \
  "    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, \"PNG\");" "}"
case_ other_programs report/c/Run.cpp clean - "$pre" "int run(const QString &p) { return QProcess::execute(QStringLiteral(\"soffice\"), {p}); }"
case_ read_only_modes_built app/ce/Read.cpp clean - "$pre" "void describe(const QIODevice::OpenMode &flags);" \
  "std::FILE *read(const QString &path, const char *p, int fd) {" "    QFile file(path);" \
  "    QIODevice::OpenMode how = QIODevice::ReadOnly;" "    how |= QIODevice::Text;" "    describe(how);" \
  "    std::string mode = \"r\";" "    mode += \"b\";" "    std::string &m = mode;" "    m += \"e\";" \
  "    int flags = O_RDONLY;" "    flags |= O_CLOEXEC;" "    const int at = ::openat(fd, p, flags);" \
  "    return file.open(how) && at >= 0 ? std::fopen(p, mode.c_str()) : nullptr;" "}"
case_ no_code_loaded app/cf/Lib.cpp clean - "$pre" "bool known(const QString &p) {" "    void *program = dlopen(nullptr, RTLD_NOW);" \
  "    QLibrary unnamed;" "    return program && QLibrary::isLibrary(p) && !unnamed.isLoaded();" "}"
case_ office_reads_and_other_moves controls/l/Files.cpp clean - "$pre" "QString take(XSimpleFileAccess3 *files, QString url, QList<int> &list) {" \
  "    list.move(0, 1);" "    QString moved = std::move(url);" "    return files->exists(moved) ? moved : QString();" "}"
case_ office_command_writing_nothing controls/m/Show.cpp clean - "$pre" "const char *typeName() { return dispatchHelperTypeName(); }" \
  "void show(XDispatchHelper *helper) {" "    const QString command = QStringLiteral(\".uno:PrintPreview\");" \
  "    helper->executeDispatch(nullptr, command, {}, 0);" "}"

# Compiles the tree as the build does (with debug information, optimised), the common
# header once.
flags=(-std=c++20 -g -O2 -fPIC "${includes[@]}")
if ! "$cxx" "${flags[@]}" -x c++-header "$work/src/pre.h" -o "$work/src/pre.h.gch"; then
  echo "FAIL the common header does not compile"
  exit 1
fi
compile() {
  local path=$1 object="$work/build/$1.o"
  mkdir -p "$(dirname "$object")"
  if [[ "$path" == *.c ]]; then
    "$cc" -g -O2 -c "$work/src/$path" -o "$object"
  else
    "$cxx" "${flags[@]}" -c "$work/src/$path" -o "$object"
  fi
}
for path in "${paths[@]}"; do
  compile "$path" &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done
wait
for path in "${paths[@]}"; do
  if [ ! -f "$work/build/$path.o" ]; then
    echo "FAIL the case $path does not compile"
    exit 1
  fi
done

out=$(bash "$check" "$work/build" "$work/src" 2>&1)
status=$?
if [ "$status" != 1 ]; then
  echo "FAIL the whole tree: exit $status, wanted 1"
  failed=1
fi
in_range() {
  local line=$1 range=$2
  [ "$line" -ge "${range%-*}" ] && [ "$line" -le "${range#*-}" ]
}
for i in "${!names[@]}"; do
  name=${names[$i]} path=${paths[$i]} want=${wants[$i]} range=${lines[$i]}
  named=$(grep -F " $path:" <<<"$out")
  ok=0
  check_as=$want
  if [ "$range" = file ]; then
    grep -q "^${want/listed/NO REASON}.*  $path: " <<<"$out" && ok=1
    [ "$want" = kept ] && grep -q "^NO REASON " <<<"$named" && ok=0
    check_as=file
  fi
  case $check_as in
    written)
      while read -r line; do
        in_range "$line" "$range" && ok=1
      done < <(sed -n "s|^NO REASON  $path:\([0-9]*\): .*(a write mode): .*|\1|p" <<<"$out")
      ;;
    listed)
      while read -r line; do
        in_range "$line" "$range" && ok=1
      done < <(sed -n "s|^NO REASON  $path:\([0-9]*\): .*|\1|p" <<<"$out")
      ;;
    kept)
      if ! grep -q "^NO REASON " <<<"$named"; then
        while read -r line; do
          in_range "$line" "$range" && ok=1
        done < <(sed -n "s|^kept ([a-z-]*)  $path:\([0-9]*\): .*|\1|p" <<<"$out")
      fi
      ;;
    clean)
      [ -z "$named" ] && ok=1
      ;;
  esac
  if [ "$ok" = 1 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: wanted $want at $range; the check said:"
    printf '%s\n' "${named:-(nothing)}" | sed 's/^/    /'
    failed=1
  fi
done

# Without the calls that say not why, the check passes.
for i in "${!names[@]}"; do
  case ${wants[$i]} in listed | written) rm "$work/build/${paths[$i]}.o" ;; esac
done
out=$(bash "$check" "$work/build" "$work/src" 2>&1)
status=$?
if [ "$status" != 0 ] || ! grep -q "^kept (private-folder)  app/ba/Drop.cpp:4: " <<<"$out"; then
  echo "FAIL the tree of kept calls and reads: exit $status, wanted 0 with its list; the check said:"
  echo "$out" | sed 's/^/    /'
  failed=1
else
  echo "ok   kept_calls_and_reads_pass"
fi

exit "$failed"
