#!/usr/bin/env bash
# Lists the places in the programs that make, write, replace, remove, link or change the
# mode of a file or folder, hand a path to a library or load code by its path, themselves
# instead of through the guarded layer in platform/base, and fails when one of them does
# not say why it may. The
# layer applies the rule for files in shared folders (README, "Files in shared folders");
# a direct call escapes it unseen.
#
#   scripts/guarded-files-check.sh [build folder] [source folder]
#       (defaults: build, and the repository that holds this script)
#
# It reads what the compiler saw: the build folder's object files (a build with debug
# information, such as RelWithDebInfo). From the symbols each object refers to (nm) it
# takes the C, POSIX and C++ library calls, the Qt classes and members, and the SQLite
# calls that act on a file by its name, and those that load code by its path (dlopen,
# QLibrary, QPluginLoader; a dlopen of the program itself, a null path, is none) or
# remove a socket by its name (QLocalServer::removeServer). The office's calls go through
# interface tables, so an object that holds the interface's type name has each mention of
# the method in its sources listed: its loads and saves by URL (storeAsURL, storeToURL,
# loadComponentFromURL), its file access (XSimpleFileAccess: createFolder, writeFile,
# openFileWrite, openFileReadWrite, setReadOnly, setHidden, and kill, copy and move called
# through "->", as other classes share those names), and, in an object that holds a
# dispatch's type name (XDispatchHelper, XDispatch), each command written in its sources
# that saves or exports (.uno:Save*, .uno:Export*), and each executeDispatch whose command
# it cannot read (a macro, a script, a variable it cannot follow). Each
# call is pointed to its source line through the debug information of the call site (an
# inlined call to the first line in this tree that calls it); one that has none (its
# address taken into data, say) is listed with its file and needs a reason naming the
# symbol anywhere in that file. QFile's virtual members (open, resize, setPermissions)
# called through a pointer or reference leave no symbol either: in an object whose debug
# information describes QFile or its kin, such a call on a name its sources declare as one
# is read there. An open whose mode decides (QFile::open, fopen, open,
# openat, the standard file streams) is read at its line, across line breaks and through
# the variables that hold its mode, however the mode is built: assigned (=, |=, +=, ^=,
# an element), changed by a member (append, insert, setFlag...) or by a library function
# that writes into it (strcpy, strcat, swap...), through a reference or pointer bound to
# it, or handed by reference or pointer to a function of this tree (whose body is read;
# one declared without it counts as a mode the check cannot read). A read-only one is not
# listed.
#
# Not looked at: objects compiled from tests/, bench/ and fuzz/ (they make their own
# fixtures) and the guarded layer's own files (the fixed list LAYER_FILES in
# guarded-files-check.py; any other file in platform/base is checked). Calls on a handle
# (fchmod, ftruncate, QFile::open on a descriptor) hand no name and are not listed.
#
# A direct call that must stay says why in a real comment (not a string) on one of the
# statement's lines or in the comment lines directly above it:
#
#   // outside the guarded layer (<reason>): <words>
#
# where <reason> is one of the check's list, which it prints when a call has none.
# Every direct call found is listed ("kept (<reason>)", or "NO REASON", then
# file:line: symbol: source line). Exit status: 0 when each says why, 1 when one does
# not, 2 on a usage error or a build it cannot read.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
root=${2:-"$here/.."}
if [ $# -gt 2 ] || [ ! -d "$build" ] || [ ! -d "$root" ]; then
  echo "usage: $0 [build folder] [source folder]; no folder ${build} or ${root}" >&2
  exit 2
fi
exec python3 -B "$here/guarded-files-check.py" "$build" "$root"
