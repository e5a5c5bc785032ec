"""The work of scripts/guarded-files-check.sh (its header says what it does).

    python3 guarded-files-check.py BUILD-FOLDER SOURCE-FOLDER
"""
import concurrent.futures
import os
import re
import subprocess
import sys

# The guarded layer's own files: the only files whose calls are not looked at. A fixed
# list, so that any other file in platform/base is checked like the rest.
LAYER_FILES = {
    'platform/base/LinkGuard.cpp', 'platform/base/LinkGuard.h',
    'platform/base/PathWalk.h', 'platform/base/PathWalk.cpp', 'platform/base/GuardedTree.cpp',
    'platform/base/LibraryPathJudge.cpp', 'platform/base/OtherWriters.cpp', 'platform/base/OtherWriters.h',
    'platform/base/GuardedPlace.cpp', 'platform/base/GuardedPlace.h',
    'platform/base/PrivateFolder.cpp', 'platform/base/PrivateFolder.h',
}
# Folders that make their own fixtures, below the source folder or the build folder.
SKIPPED_FOLDERS = ('tests/', 'bench/', 'fuzz/')

# The reasons a direct call may give: '// outside the guarded layer (<key>): <words>'.
REASONS = {
    'read-only': 'the file is only read, by a mode the check cannot read',
    'guarded-handle': 'the path names a handle the guarded layer opened (/proc/self/fd/<n>)',
    'guarded-vfs': "the station database, opened through the program's SQLite VFS that judges its companion files",
    'library-judged-folder': 'a path handed to a library below folders judged first under the layer\'s rule',
    'own-socket': "the user's own socket, checked without following it, in a sticky folder",
    'private-folder': "the program's own private folder (0700) that the guarded layer made",
    'serial-device': "a serial device, opened by Qt's serial port with its lock file",
    'connection-string': 'a database connection string the user gives (an ODBC data source), no file of ours',
    'test-tool': "a test tool's own device, file or link, where the test tells it to put one",
    'code-load': 'code loaded by its path, the file and every folder on its way judged just before',
    'loaded-already': 'a library already in the process, looked up by its name (RTLD_NOLOAD): nothing is loaded',
}

MARKER = re.compile(r'outside the guarded layer(?:\s*\(([^)]*)\))?\s*:\s*(\S.*)?')

# The calls looked for, by the demangled names the objects refer to: (pattern, kind).
# 'call' is listed wherever it is used; 'mode:<n>' is an open whose mode, its <n>th
# argument, decides: a read-only one is not listed; 'load:<n>' loads code by the path in
# its <n>th argument, listed unless that is none (the program itself); 'output' is listed
# unless it names the null device; 'process' is listed when the source names a program
# that changes files.
_C_CALLS = ('unlink|unlinkat|remove|rename|renameat|renameat2|mkdir|mkdirat|rmdir|symlink|symlinkat|'
            'link|linkat|chmod|fchmodat|chown|lchown|fchownat|truncate|truncate64|creat|creat64|'
            'mkfifo|mkfifoat|mknod|mknodat|mkstemp|mkstemp64|mkostemp|mkostemp64|mkstemps|mkostemps|'
            'mkdtemp|tmpfile|tmpfile64|tmpnam|tempnam|system|popen|execl|execle|execlp|execv|execve|'
            'execvp|execvpe|fexecve|posix_spawn|posix_spawnp|sqlite3_open|sqlite3_open16|sqlite3_open_v2')
SYMBOLS = [
    (r'(?:' + _C_CALLS + r')', 'call'),
    (r'(?:fopen|fopen64|freopen|freopen64|open|open64|__open_2|__open64_2)', 'mode:1'),
    (r'(?:openat|openat64|__openat_2|__openat64_2)', 'mode:2'),
    (r'std::(?:experimental::)?filesystem::(?:\w+::)*(?:remove|remove_all|rename|create_directory|'
     r'create_directories|create_directory_symlink|create_symlink|create_hard_link|copy|copy_file|'
     r'copy_symlink|resize_file|permissions|last_write_time\(.*,.*)\(.*', 'call'),
    (r'std::basic_ofstream<.*', 'call'),
    (r'std::basic_(?:i?fstream|filebuf)<.*>::(?:basic_i?fstream|open)\(.*', 'mode:1'),
    (r'QFile::(?:remove|rename|copy|link|resize|setPermissions|moveToTrash)\(.*', 'call'),
    (r'QFileDevice::(?:resize|setPermissions|setFileTime)\(.*', 'call'),
    (r'QFile::open\(QFlags<QIODeviceBase::OpenModeFlag>.*', 'mode:0'),
    (r'QDir::(?:remove|rename|mkdir|mkpath|rmdir|rmpath|removeRecursively)\(.*', 'call'),
    (r'(?:QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings)::.*', 'call'),
    (r'(?:QImage|QPixmap|QPicture)::save\(QString.*', 'call'),
    (r'(?:QImageWriter|QTextDocumentWriter)::(?:\w+\(QString|setFileName\().*', 'call'),
    (r'QPdfWriter::QPdfWriter\(QString.*', 'call'),
    (r'QPrinter::setOutputFileName\(.*', 'call'),
    (r'QFileSystemModel::(?:mkdir|remove|rmdir)\(.*', 'call'),
    (r'QProcess::(?:setStandardOutputFile|setStandardErrorFile)\(.*', 'output'),
    (r'QProcess::(?:start|startDetached|execute|setProgram|startCommand)\(.*', 'process'),
    (r'QSqlDatabase::setDatabaseName\(.*', 'call'),
    (r'QSerialPort::(?:QSerialPort\(QString|setPortName\().*', 'call'),
    (r'dlopen', 'load:0'),
    (r'dlmopen', 'load:1'),
    # Code loaded by its path: where the path is given and where the code is loaded.
    (r'QLibrary::(?:QLibrary\(QString|setFileName|setFileNameAndVersion|load\(|resolve\().*', 'call'),
    (r'QPluginLoader::(?:QPluginLoader\(QString|setFileName|load\(|instance\().*', 'call'),
    # Removes the socket file of the name.
    (r'QLocalServer::removeServer\(.*', 'call'),
]
SYMBOL_RE = re.compile('|'.join('(?P<s%d>%s)' % (i, p) for i, (p, _) in enumerate(SYMBOLS)))

# The office's calls go through its interfaces' tables, so no symbol names them. An
# object that holds one of these interfaces' type names (or its methods' names, in its
# debug information) has each mention of the method names in its sources listed.
UNO_SIGNS = [b'com.sun.star.frame.XStorable\0', b'com.sun.star.frame.XStorable2\0',
             b'com.sun.star.frame.XComponentLoader\0', b'com.sun.star.frame.XDesktop\0',
             b'com.sun.star.frame.XDesktop2\0', b'storeAsURL\0', b'storeToURL\0', b'loadComponentFromURL\0']
UNO_METHODS = re.compile(r'\b(storeAsURL|storeToURL|loadComponentFromURL)\b')
# The office's file access (XSimpleFileAccess, 2 and 3, and the service that makes one):
# in an object that holds its type name, in code or in the debug information, each
# mention of its members that make, write, remove, copy or move a file by its URL is
# listed; kill, copy and move, whose names other classes share, where called through a
# reference or pointer (->), as an interface always is.
SIMPLE_FILE_SIGNS = [b'com.sun.star.ucb.XSimpleFileAccess', b'com.sun.star.ucb.SimpleFileAccess\0',
                     b'\0XSimpleFileAccess\0', b'\0XSimpleFileAccess2\0', b'\0XSimpleFileAccess3\0']
SIMPLE_FILE_METHODS = re.compile(r'(?:\b(createFolder|writeFile|openFileWrite|openFileReadWrite|setReadOnly|'
                                 r'setHidden)|->\s*(kill|copy|move))\s*\(')
# The office's commands sent through a dispatch (XDispatchHelper's executeDispatch, or
# an XDispatch of the frame): in an object that holds one of these type names, every
# command in its sources that writes a file (a save or an export) is listed at its text,
# and an executeDispatch whose command is none the check can read (a variable given a
# value it cannot follow, a macro or a script) at its call. The office's other commands
# (.uno:PrintPreview, say) write nothing.
DISPATCH_SIGNS = [b'com.sun.star.frame.XDispatchHelper\0', b'com.sun.star.frame.DispatchHelper\0',
                  b'com.sun.star.frame.XDispatch\0', b'com.sun.star.frame.XDispatchProvider\0',
                  b'\0XDispatchHelper\0', b'\0XDispatch\0']
WRITING_COMMAND = re.compile(r'^\.uno:(?:Save|Export)\w*(?:\?.*)?$', re.S)
OFFICE_COMMAND = re.compile(r'^\.uno:\w+(?:\?.*)?$', re.S)

# QFile's virtual members, which a call through a pointer or reference reaches through
# the class's table, so no symbol names it. In an object whose debug information
# describes one of these classes, such a call on a name the file declares as a QFile (or its kin)
# is read in the sources (the virtual members take one argument).
VIRTUAL_SIGNS = [b'\0QFile\0', b'\0QFileDevice\0', b'\0QSaveFile\0', b'\0QTemporaryFile\0']
VIRTUAL_CALL = re.compile(r'\b(\w+)\s*(?:\.|->)\s*(resize|setPermissions|open)\s*\(')
FILE_TYPES = r'\b(?:QFile|QFileDevice|QSaveFile|QTemporaryFile)\b\s*(?:const\s*)?[&*]*\s*(?:const\s*)?'

# Programs that change files, started by name.
FILE_PROGRAMS = re.compile(r'"(?:/usr)?(?:/s?bin/)?(?:rm|mv|cp|ln|chmod|chown|mkdir|rmdir|install|touch|'
                           r'tee|dd|truncate|shred|unlink|sh|bash|dash)"')

WRITE_FLAGS = {'WriteOnly', 'ReadWrite', 'Append', 'Truncate', 'NewOnly', 'O_WRONLY', 'O_RDWR', 'O_CREAT',
               'O_TRUNC', 'O_APPEND', 'O_TMPFILE', 'out', 'app', 'trunc', 'noreplace', 'ofstream',
               'wofstream', 'fstream', 'wfstream'}
READ_FLAGS = {'ReadOnly', 'Text', 'Unbuffered', 'ExistingOnly', 'O_RDONLY', 'O_CLOEXEC', 'O_NOFOLLOW',
              'O_DIRECTORY', 'O_NOCTTY', 'O_NONBLOCK', 'O_NDELAY', 'O_PATH', 'O_NOATIME', 'O_LARGEFILE',
              'in', 'binary', 'ate', 'ifstream', 'wifstream', 'NotOpen'}
QUALIFIERS = {'QIODevice', 'QIODeviceBase', 'QFile', 'QFileDevice', 'OpenMode', 'OpenModeFlag', 'QFlags',
              'std', 'ios', 'ios_base', 'openmode', 'static_cast', 'int', 'unsigned', 'const', 'auto',
              'constexpr', 'static', 'QSaveFile', 'QBuffer', 'Permissions', 'Permission'}


class Source:
    """One source file split into code (comments and literals' contents blanked, same
    offsets) and the comments of each line."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding='utf-8', errors='replace') as f:
            self.text = f.read()
        self.lines = self.text.split('\n')
        self.starts = [0]
        for line in self.lines:
            self.starts.append(self.starts[-1] + len(line) + 1)
        code = list(self.text)
        self.comments = {}
        t, i, n = self.text, 0, len(self.text)

        def blank(a, b, keep_newlines=True):
            for k in range(a, b):
                if not (keep_newlines and t[k] == '\n'):
                    code[k] = ' '

        def note(a, b):
            for number, piece in enumerate(t[a:b].split('\n')):
                line = self.line_of(a) + number
                self.comments[line] = self.comments.get(line, '') + ' ' + piece

        while i < n:
            c = t[i]
            if t.startswith('//', i):
                j = t.find('\n', i)
                j = n if j < 0 else j
                note(i, j)
                blank(i, j)
                i = j
            elif t.startswith('/*', i):
                j = t.find('*/', i + 2)
                j = n if j < 0 else j + 2
                note(i, j)
                blank(i, j)
                i = j
            elif c == 'R' and re.match(r'R"([^()\\ ]{0,16})\(', t[i:i + 20]) and (i == 0 or not re.match(r'\w', t[i - 1]) or t[i - 1] in 'uU8L'):
                delim = re.match(r'R"([^()\\ ]{0,16})\(', t[i:i + 20]).group(1)
                j = t.find(')' + delim + '"', i)
                j = n if j < 0 else j + len(delim) + 2
                blank(i + 2, j - 1)
                i = j
            elif c in '"\'' and not (c == "'" and i > 0 and re.match(r'[0-9a-fA-F]', t[i - 1]) and i + 1 < n and re.match(r'[0-9a-fA-F]', t[i + 1])):
                j = i + 1
                while j < n and t[j] != c and t[j] != '\n':
                    j += 2 if t[j] == '\\' else 1
                blank(i + 1, min(j, n))
                i = j + 1
            else:
                i += 1
        self.code = ''.join(code)

    def line_of(self, offset):
        lo, hi = 0, len(self.starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.starts[mid] <= offset:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    def statement(self, line):
        """The first and last offsets of the statements (or preprocessor line) that the
        line holds a part of."""
        code = self.code
        at = self.starts[line - 1]
        if code[at:self.starts[line]].lstrip().startswith('#'):
            end = self.starts[line] - 1
            while end > at and code[end - 1] == '\\' and code.count('\n', 0, end) + 1 < len(self.lines):
                end = code.find('\n', end + 1)
            return at, end
        start = max(code.rfind(';', 0, at), code.rfind('{', 0, at), code.rfind('}', 0, at)) + 1
        # Preprocessor lines between end no statement but are none of it either.
        while True:
            first = self.line_of(start + len(code[start:at]) - len(code[start:at].lstrip()))
            text = code[self.starts[first - 1]:self.starts[first]].strip()
            if first < line and (text.startswith('#') or not text):
                start = self.starts[first]
                continue
            break
        # To the end of the last statement that the line holds a part of.
        depth, end, line_end = 0, at, self.starts[line] - 1
        while end < len(code):
            c = code[end]
            if c in '([':
                depth += 1
            elif c in ')]':
                depth -= 1
            elif c in ';{}' and depth <= 0:
                if not code[end + 1:line_end].strip():
                    break
                depth = 0
            end += 1
        return start, end

    def lines_of(self, span):
        start, end = span
        start += len(self.code[start:end]) - len(self.code[start:end].lstrip())
        return self.line_of(start), self.line_of(max(start, end))

    def reason(self, line):
        """The marker ('key', 'words') of the statement holding the line: in a comment on
        one of its lines or in the comments directly above it; None without one."""
        first, last = self.lines_of(self.statement(line))
        found = [self.comments.get(k) for k in range(first, last + 1)]
        k = first - 1
        while k >= 1 and k in self.comments and not self.code[self.starts[k - 1]:self.starts[k]].strip():
            found.append(self.comments[k])
            k -= 1
        for comment in found:
            match = comment and MARKER.search(comment)
            if match:
                return match.group(1), match.group(2)
        return None


_sources = {}
_included = {}
ROOT = ''


def source(path):
    if path not in _sources:
        try:
            _sources[path] = Source(path)
        except OSError:
            _sources[path] = None
    return _sources[path]


def split_args(text, open_at):
    """The arguments of the call whose '(' is at open_at, as (offset, text) pairs."""
    depth, start, args, i = 0, open_at + 1, [], open_at
    while i < len(text):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append((start, text[start:i]))
                return args
        elif c == ',' and depth == 1:
            args.append((start, text[start:i]))
            start = i + 1
        i += 1
    args.append((start, text[start:]))
    return args


# What a mode's or a command's text holds: string and character literals, and words that
# are either flags, plain words (accessors of the string that holds it, literals'
# prefixes and suffixes, constants) or variables, followed to the values given them.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"|(?<![0-9A-Fa-f])\'((?:[^\'\\\n]|\\.))\'')
PLAIN_WORDS = {'c_str', 'data', 'constData', 'toStdString', 'toLatin1', 'toUtf8', 'toLocal8Bit', 'str',
               'string', 'u', 'U', 'L', 'u8', '_ustr', 'true', 'false', 'nullptr', 'OUString', 'OUStringLiteral',
               'rtl', 'QStringLiteral', 'QLatin1String', 'QString', 'QByteArray', 'fromUtf8', 'fromLatin1',
               'char', 'wchar_t', 'css', 'com', 'sun', 'star', 'util', 'frame', 'URL'}
# Library functions that write into an argument: strcpy and its kin into the first, the
# others between their arguments.
INTO_FIRST = {'strcpy', 'strncpy', 'strcat', 'strncat', 'stpcpy', 'stpncpy', 'memcpy', 'memmove', 'sprintf',
              'snprintf', 'strlcpy', 'strlcat'}
BETWEEN = {'swap', 'exchange'}
# Members that change the value of the string or the flags they are called on.
CHANGING_MEMBERS = r'(?:append|assign|push_back|insert|replace|prepend|setFlag|setFlags|fill)'
NOT_CALLS = {'if', 'while', 'for', 'switch', 'return', 'sizeof', 'decltype', 'alignof', 'static_cast',
             'const_cast', 'reinterpret_cast', 'dynamic_cast', 'catch', 'Q_UNUSED', 'fopen', 'fopen64', 'freopen',
             'freopen64', 'open', 'open64', 'openat', 'openat64', 'executeDispatch'}


def mode_literal(literal):
    """A file mode ("r+", "wb") or a piece of one ("+", 'w'); None for a piece that
    changes nothing ("b", "e")."""
    if re.search(r'[wa+]', literal):
        return 'write'
    if 'r' in literal:
        return 'read'
    return None if re.fullmatch(r'[btecmx]*', literal) else 'unknown'


def mode_word(word):
    if word in WRITE_FLAGS:
        return 'write'
    return 'plain' if word in READ_FLAGS or word in QUALIFIERS or word in PLAIN_WORDS else None


def command_literal(literal):
    """An office command: one that saves or exports writes a file, its others none; a
    macro, a script or a slot number could do anything."""
    if not literal:
        return None
    if WRITING_COMMAND.match(literal):
        return 'write'
    return 'read' if OFFICE_COMMAND.match(literal) else 'unknown'


def command_word(word):
    return 'plain' if word in PLAIN_WORDS or word in QUALIFIERS else None


MODE = (mode_literal, mode_word)
COMMAND = (command_literal, command_word)


def verdict_of(verdicts, empty='read'):
    """One verdict for a set: 'write' over 'unknown' over 'read'."""
    for verdict in ('write', 'unknown'):
        if verdict in verdicts:
            return verdict
    return 'read' if verdicts else empty


def judge(src, offset, text, original, reading, depth=0):
    """The verdicts for a mode's or command's text (code) at the offset of the file,
    original being the same text with its literals: an empty set when it writes nothing."""
    literal_verdict, word_verdict = reading
    verdicts = set()
    literals = [a or b for a, b in LITERAL.findall(original)]
    for literal in literals:
        verdict = literal_verdict(literal)
        if verdict:
            verdicts.add(verdict)
    words = re.findall(r'[A-Za-z_]\w*', re.sub(r'"[^"\n]*"|\'[^\'\n]*\'', '""', text))
    for word in words:
        verdict = word_verdict(word)
        if verdict == 'plain':
            continue
        if verdict:
            verdicts.add(verdict)
        elif depth < 4:
            given = values(src, word, 0, offset, reading, depth + 1)
            verdicts |= {'unknown'} if given is None else given
        else:
            verdicts.add('unknown')
    if not words and not literals:
        verdicts.add('read' if text.strip() == '0' else 'unknown')
    return verdicts


def enclosing_call(code, at):
    """The name called by the call whose arguments hold the offset, the argument's index
    and the offset of the call's '('; None outside a call."""
    depth, i = 0, at - 1
    index = 0
    while i >= 0:
        c = code[i]
        if c in ')]}':
            depth += 1
        elif c in '([{':
            if depth == 0:
                if c != '(':
                    return None
                name = re.search(r'(\w+)\s*$', code[:i])
                return (name.group(1), index, i) if name else None
            depth -= 1
        elif c == ',' and depth == 0:
            index += 1
        elif c == ';' and depth == 0:
            return None
        i -= 1
    return None


def declared_here(code, at):
    """Whether the name at the offset is declared there, as a function or a lambda: a
    type stands before it (a call stands after an operator, a '(' or a keyword)."""
    before = re.sub(r'(?:\w+\s*::\s*)+$', '', code[:at].rstrip()).rstrip()
    if before.endswith(('->', '.')):
        return False
    word = re.search(r'(\w+)$', before)
    if word:
        return word.group(1) not in ('return', 'else', 'do', 'case', 'throw', 'new', 'delete', 'co_return',
                                     'co_yield', 'co_await', 'goto')
    return before.endswith(('>', '*', '&'))


PARAMETER = re.compile(r'\s*(?:const\s+)?[\w:<>, ]+?(?:\s*[&*]+\s*|\s+)(?:const\s+)?(\w*)\s*(?:=.*)?', re.S)
AFTER_PARAMETERS = re.compile(r'\s*(?:(?:const|noexcept|override|final|mutable)\b\s*|->\s*[\w:<>]+\s*)*([{;=])')


def callee_changes(src, callee, index, name_given_by_address, reading, depth):
    """The verdicts of the values a function of this tree gives to the parameter at
    index, when it takes it by a reference or pointer that lets it change the caller's
    variable; None when no such function is declared in the file or what it includes."""
    if src.path not in _included:
        _included[src.path] = set()
        included_files(src.path, ROOT, _included[src.path])
    files = _included[src.path]
    declared = False
    verdicts = set()
    for path in sorted(files):
        other = source(path)
        if other is None:
            continue
        code = other.code
        for match in re.finditer(r'\b%s\s*(?:=\s*\[[^\]]*\]\s*)?\(' % re.escape(callee), code):
            args = split_args(code, match.end() - 1)
            if index >= len(args):
                continue
            parameter = PARAMETER.fullmatch(args[index][1])
            last = args[-1]
            after = AFTER_PARAMETERS.match(code, last[0] + len(last[1]) + 1)
            if not parameter or not after or not declared_here(code, match.start()):
                continue
            declared = True
            text = args[index][1].split('=')[0]
            changes = ('&' in text or '*' in text) and not re.search(r'\bconst\b', re.split(r'[&*]', text)[0])
            if not changes and not (name_given_by_address and '*' in text):
                continue
            if after.group(1) != '{':
                verdicts.add('unknown')  # its body is elsewhere
                continue
            body = after.end() - 1
            last = split_args(code, body)[-1]
            given = values(other, parameter.group(1), body, last[0] + len(last[1]), reading, depth + 1) \
                if parameter.group(1) else None
            verdicts |= given or set()
    return verdicts if declared else None


def values(src, name, begin, end, reading, depth):
    """The verdicts of every value given to a variable between the offsets: by
    assignment (=, |=, +=, ^=), construction, a member that changes it, a library
    function that writes into it, a reference or pointer bound to it, or a function of
    this tree it is handed to by reference; None when it is given none."""
    code = src.code[:end]
    verdicts, given = set(), False
    for match in re.finditer(r'\b%s\b\s*(?:\[[^\]\n]*\]\s*)*(\|=|\+=|\^=|=(?!=)|\{|\()' % re.escape(name),
                             code[begin:]):
        at = begin + match.end()
        if match.group(1) in '{(':
            args = split_args(code, at - 1)
            stop = args[-1][0] + len(args[-1][1])
            if not code[at:stop].strip():
                continue  # a call or a declaration of a function, no value
        else:
            stop, nest = at, 0
            while stop < len(code) and not (code[stop] in ';,)' and nest == 0):
                nest += code[stop] in '([{'
                nest -= code[stop] in ')]}'
                if nest < 0:
                    break
                stop += 1
        given = True
        verdicts |= judge(src, at, code[at:stop], src.text[at:stop], reading, depth)
    for match in re.finditer(r'\b%s\s*(?:\.|->)\s*%s\s*\(' % (re.escape(name), CHANGING_MEMBERS), code[begin:]):
        at = begin + match.end()
        args = split_args(code, at - 1)
        stop = args[-1][0] + len(args[-1][1])
        given = True
        verdicts |= judge(src, at, code[at:stop], src.text[at:stop], reading, depth)
    # Handed on as a whole argument, itself or its address.
    for match in re.finditer(r'(?<=[(,])\s*(&\s*)?%s\s*(?=[,)])' % re.escape(name), code[begin:]):
        at = begin + match.start()
        call = enclosing_call(code, at)
        if call is None or call[0] in NOT_CALLS:
            continue
        callee, index, open_at = call
        args = split_args(code, open_at)
        if callee in INTO_FIRST | BETWEEN:
            if callee in INTO_FIRST and index != 0:
                continue
            given = True
            for k, (offset, text) in enumerate(args):
                if k != index:
                    verdicts |= judge(src, offset, text, src.text[offset:offset + len(text)], reading, depth)
            continue
        if depth >= 4:
            given, verdicts = True, verdicts | {'unknown'}
            continue
        changes = callee_changes(src, callee, index, bool(match.group(1)), reading, depth)
        if changes is None and match.group(1):
            changes = {'unknown'}  # its address, to a function the check cannot read
        if changes:
            given = True
            verdicts |= changes
    # A reference or pointer bound to it, changing it under another name.
    for match in re.finditer(r'[&*]\s*(\w+)\s*(?:=|\{|\()\s*&?\s*%s\s*[;,)}]' % re.escape(name), code[begin:]):
        if depth < 4 and match.group(1) != name:
            bound = values(src, match.group(1), begin + match.end(), end, reading, depth + 1)
            if bound:
                given = True
                verdicts |= bound
    return verdicts if given else None


def open_mode(src, line, kind, label):
    """Reads the open at the line: 'read', 'write' or 'unknown'."""
    index = int(kind.split(':')[1])
    start, end = src.statement(line)
    code = src.code[start:end + 1]
    # The calls of the symbol's kind only: a statement may hold a read of another kind.
    if label.startswith(('fopen', 'freopen')):
        names = r'\b(?:fopen|fopen64|freopen|freopen64)\s*\('
    elif label.startswith(('openat', '__openat')):
        names = r'\b(?:openat|openat64)\s*\('
    elif label.startswith(('open', '__open')):
        names = r'(?<![.>\w])\s*(?:::\s*)?\b(?:open|open64)\s*\('
    else:
        names = r'(?:\.|->)\s*open\s*\('
    verdicts = set()

    def judged(at, text):
        return judge(src, start + at, text, src.text[start + at:start + at + len(text)], MODE) or {'read'}

    for call in re.finditer(names, code):
        args = split_args(code, call.end() - 1)
        if index < len(args):
            verdicts |= judged(*args[index])
        elif label.startswith('std::'):
            verdicts.add('read' if re.search(r'\bw?ifstream\b', code) else 'unknown')
        else:
            verdicts.add('read')  # open(path) with no flags is O_RDONLY
    if not verdicts and label.startswith('std::'):
        # A stream made with its file: the type and its mode argument say.
        made = re.search(r'\b(w?[io]?fstream)\b\s*(?:\w+\s*)?[({]', code)
        if made:
            args = split_args(code, made.end() - 1)
            if len(args) > 1:
                verdicts |= judged(*args[1])
            verdicts.add('read' if made.group(1) in ('ifstream', 'wifstream') else 'write')
    return verdict_of(verdicts, 'unknown')


def loads_code(src, line, kind):
    """Whether the dlopen at the line names a library: a null path opens the program."""
    index = int(kind.split(':')[1])
    start, end = src.statement(line)
    code = src.code[start:end + 1]
    calls = list(re.finditer(r'\bdl(?:m?)open\s*\(', code))
    for call in calls:
        args = split_args(code, call.end() - 1)
        if index >= len(args) or args[index][1].strip() not in ('nullptr', 'NULL', '0'):
            return True
    return not calls


def dispatches(src):
    """The office commands in the file that write a file, and the executeDispatch calls
    whose command the check cannot read: (line, label) pairs."""
    found = []
    # The string literals, where the code (their contents blanked) keeps their quotes.
    for match in re.finditer(r'"[^"\n]*"', src.code):
        literal = src.text[match.start() + 1:match.end() - 1]
        if WRITING_COMMAND.match(literal):
            found.append((src.line_of(match.start()), 'UNO dispatch %s' % literal))
    for call in re.finditer(r'\bexecuteDispatch\s*\(', src.code):
        args = split_args(src.code, call.end() - 1)
        if len(args) < 2 or declared_here(src.code, call.start()):
            continue
        at, text = args[1]
        verdicts = judge(src, at, text, src.text[at:at + len(text)], COMMAND)
        if verdict_of(verdicts) == 'unknown':
            found.append((src.line_of(call.start()), 'UNO executeDispatch (a command the check cannot read)'))
    return found


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, errors='replace').stdout


def compile_unit(obj):
    """The source file an object was compiled from and the folder the compiler ran in, as
    its debug information records them."""
    out = run(['readelf', '--debug-dump=info', '--dwarf-depth=1', obj])
    name = re.search(r'DW_AT_name\s*:\s*(?:\([^)]*\):\s*)?(.+)', out)
    folder = re.search(r'DW_AT_comp_dir\s*:\s*(?:\([^)]*\):\s*)?(.+)', out)
    if not name:
        return None
    return name.group(1).strip(), folder.group(1).strip() if folder else ''


def rebase(path, compiled_in, moved_to):
    """A path of the debug information, below moved_to where the compiler's folder was
    another build folder of the same sources."""
    compiled_in = compiled_in.rstrip('/')
    if moved_to and path.startswith(compiled_in + '/'):
        path = moved_to + path[len(compiled_in):]
    return os.path.normpath(os.path.join(moved_to or compiled_in, path))


def compiled_where(name, compiled_in, build, root):
    """The folder that stands for the one the compiler ran in: itself, or the build folder
    when the object comes from a compiler cache that compiled it in another build folder
    of the same sources (its source is then not below this source folder where recorded,
    and is, seen from this build folder)."""
    if os.path.join(compiled_in, name).startswith(root + '/') or os.path.isabs(name):
        return None
    moved = os.path.normpath(os.path.join(build, name))
    return build if moved.startswith(root + '/') and os.path.isfile(moved) else None


LOCATION = re.compile(r'^(\S[^:]*):(\d+)(?: \(discriminator \d+\))?$')
INLINED = re.compile(r'^inlined by ([^:]+):(\d+)(?: \(.*\))?$')
FUNCTION = re.compile(r'^[0-9a-f]+ <.*>:$')
RELOCATION = re.compile(r'\sR_[A-Z0-9_]+\s+(.+?)(?:[-+]0x[0-9a-f]+)?$')


def call_sites(obj, labels):
    """For each symbol in labels, the places its relocations in the code stand at, as
    lists of (file, line), innermost first."""
    out = run(['objdump', '-d', '-r', '-l', '--inlines', '-C', '--no-show-raw-insn', obj])
    sites = {label: [] for label in labels}
    chain = []
    for text in out.split('\n'):
        if FUNCTION.match(text):
            chain = []  # a function's code, whose place the next location line gives
            continue
        inlined = INLINED.match(text)
        if inlined:
            chain.append((inlined.group(1), int(inlined.group(2))))
            continue
        location = LOCATION.match(text)
        if location:
            chain = [(location.group(1), int(location.group(2)))]
            continue
        relocation = RELOCATION.search(text)
        if relocation and relocation.group(1) in sites:
            sites[relocation.group(1)].append(list(chain))
    return sites


def included_files(path, root, seen):
    """The file and the sources of this tree it includes, recursively."""
    if path in seen or not os.path.isfile(path):
        return
    seen.add(path)
    src = source(path)
    if src is None:
        return
    for match in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', src.text, re.M):
        for base in (os.path.dirname(path), root):
            candidate = os.path.normpath(os.path.join(base, match.group(1)))
            if os.path.isfile(candidate):
                included_files(candidate, root, seen)
                break


def main():
    global ROOT
    build, root = (os.path.realpath(a) for a in sys.argv[1:3])
    ROOT = root
    objects = []
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if not d.startswith('CMakeScratch') and d != 'CMakeTmp']
        objects += [os.path.join(folder, f) for f in files if f.endswith('.o') or f.endswith('.obj')]
    objects.sort()
    if not objects:
        print('guarded-files-check: no object files in %s: build first' % build, file=sys.stderr)
        return 2

    def relative(path):
        # The build folder first where it lies in the source folder.
        for base in sorted((root, build), key=len, reverse=True):
            if path.startswith(base + '/'):
                return path[len(base) + 1:], base
        return None, None

    def looked_at(path):
        rel, base = relative(path)
        if rel is None:
            return False
        if base == root and rel in LAYER_FILES:
            return False
        return not rel.startswith(SKIPPED_FOLDERS)

    # What each object refers to.
    undefined = {}
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        batches = [objects[i:i + 40] for i in range(0, len(objects), 40)]
        for out in pool.map(lambda batch: run(['nm', '-C', '-u', '-A'] + batch), batches):
            for text in out.split('\n'):
                match = re.match(r'^(.*?\.o(?:bj)?):\s+U (.+)$', text)
                if match and SYMBOL_RE.fullmatch(match.group(2)):
                    undefined.setdefault(match.group(1), set()).add(match.group(2))
    uno, simple_files, dispatching, virtual = [], set(), set(), []
    for obj in objects:
        with open(obj, 'rb') as f:
            data = f.read()
        if any(sign in data for sign in SIMPLE_FILE_SIGNS):
            simple_files.add(obj)
        if any(sign in data for sign in DISPATCH_SIGNS):
            dispatching.add(obj)
        if any(sign in data for sign in UNO_SIGNS) or obj in simple_files or obj in dispatching:
            uno.append(obj)
        if any(sign in data for sign in VIRTUAL_SIGNS):
            virtual.append(obj)

    flagged = sorted(set(undefined) | set(uno) | set(virtual))
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        recorded = dict(zip(flagged, pool.map(compile_unit, flagged)))
    if any(unit is None for unit in recorded.values()):
        print('guarded-files-check: objects without debug information in %s: build with -g'
              ' (RelWithDebInfo)' % build, file=sys.stderr)
        return 2
    moved = {obj: compiled_where(name, folder, build, root) for obj, (name, folder) in recorded.items()}
    units = {obj: rebase(name, folder, moved[obj]) for obj, (name, folder) in recorded.items()}
    lost = [obj for obj in flagged if not relative(units[obj])[0]]
    if lost:
        print('guarded-files-check: objects whose sources are neither in %s nor in %s: %s' % (
            root, build, ', '.join('%s (%s)' % (obj, units[obj]) for obj in lost[:5])), file=sys.stderr)
        return 2
    checked = [obj for obj in flagged if looked_at(units[obj])]
    stale = [units[obj] for obj in checked if os.path.getmtime(units[obj]) > os.path.getmtime(obj)]
    if stale:
        print('guarded-files-check: warning: sources changed since the build, whose lines may have moved: %s'
              % ', '.join(relative(path)[0] for path in stale[:5]), file=sys.stderr)

    def kind_of(label):
        match = SYMBOL_RE.fullmatch(label)
        return SYMBOLS[int(match.lastgroup[1:])][1]

    found = {}   # (file, line, label) -> kind; line 0: not pinned

    def add(path, line, label, kind):
        found.setdefault((path, line, label), kind)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        jobs = {obj: pool.submit(call_sites, obj, undefined[obj]) for obj in checked if obj in undefined}
        for obj, job in jobs.items():
            unit = units[obj]
            for label, chains in job.result().items():
                if not chains:
                    add(unit, 0, label, kind_of(label))
                for chain in chains:
                    frames = [(rebase(f, recorded[obj][1], moved[obj]), n) for f, n in chain]
                    frame = next(((f, n) for f, n in frames if relative(f)[0]), None)
                    if frame is None:
                        add(unit, 0, label, kind_of(label))
                    elif looked_at(frame[0]):
                        add(frame[0], frame[1], label, kind_of(label))
    for obj in checked:
        if obj not in uno:
            continue
        files = set()
        included_files(units[obj], root, files)
        for path in sorted(files):
            src = source(path)
            if not looked_at(path) or src is None:
                continue
            for match in UNO_METHODS.finditer(src.code):
                if declared_here(src.code, match.start()):
                    continue  # a method of ours of the same name
                add(path, src.line_of(match.start()), 'UNO ' + match.group(1), 'call')
            if obj in simple_files:
                for match in SIMPLE_FILE_METHODS.finditer(src.code):
                    method = match.group(1) or match.group(2)
                    if declared_here(src.code, match.start(match.lastindex)):
                        continue
                    add(path, src.line_of(match.start(match.lastindex)), 'UNO XSimpleFileAccess ' + method, 'call')
            if obj in dispatching:
                for line, label in dispatches(src):
                    add(path, line, label, 'call')

    for obj in checked:
        if obj not in virtual:
            continue
        files = set()
        included_files(units[obj], root, files)
        for path in sorted(files):
            src = source(path)
            if not looked_at(path) or src is None:
                continue
            for match in VIRTUAL_CALL.finditer(src.code):
                name, member = match.groups()
                # One argument: the members on a handle or by a name take more.
                if len(split_args(src.code, match.end() - 1)) != 1 or not re.search(FILE_TYPES + r'\b%s\b' % re.escape(name), src.code):
                    continue
                line = src.line_of(match.start(2))
                first, last = src.lines_of(src.statement(line))
                if any(p == path and first <= n <= last and re.match(r'Q\w*File\w*::%s\(' % member, label)
                       for p, n, label in found):
                    continue
                kind = 'mode:0' if member == 'open' else 'call'
                add(path, line, 'QFile::%s (through a pointer or reference)' % member, kind)

    listed = unmarked = reads = 0
    for (path, line, label), kind in sorted(found.items()):
        rel = relative(path)[0]
        src = source(path)
        if src is None:
            print('NO REASON  %s: %s (the source is not at hand)' % (rel, label))
            unmarked += 1
            listed += 1
            continue
        if line == 0:
            short = label.split('(')[0]
            keys = [MARKER.search(c) for c in src.comments.values() if re.search(r'\b%s\b' % re.escape(short), c)]
            keys = [m for m in keys if m and m.group(1) in REASONS and m.group(2)]
            listed += 1
            if keys:
                print('kept (%s)  %s: %s (no call site in the code)' % (keys[0].group(1), rel, label))
            else:
                print('NO REASON  %s: %s (no call site in the code, its address taken or the call in inline'
                      ' code from outside this tree: a reason in the file naming %s is needed)' % (rel, label, short))
                unmarked += 1
            continue
        if line > len(src.lines):
            print('NO REASON  %s:%d: %s (past the end of the source, changed since the build: build again)'
                  % (rel, line, label))
            unmarked += 1
            listed += 1
            continue
        text = src.lines[line - 1].strip()
        if kind.startswith('mode:'):
            mode = open_mode(src, line, kind, label)
            if mode == 'read':
                reads += 1
                continue
            label += ' (%s)' % ('a write mode' if mode == 'write' else 'a mode the check cannot read')
        elif kind.startswith('load:'):
            if not loads_code(src, line, kind):
                continue
        elif kind == 'output':
            start, end = src.statement(line)
            if re.search(r'\bset\w+File\s*\(\s*QProcess::nullDevice\s*\(\s*\)\s*[,)]', src.code[start:end + 1]):
                continue
        elif kind == 'process':
            start, end = src.statement(line)
            if not FILE_PROGRAMS.search(src.text[start:end + 1]):
                continue
        listed += 1
        marker = src.reason(line)
        where = '%s:%d: %s: %s' % (rel, line, label, text)
        if marker and marker[0] in REASONS and marker[1]:
            print('kept (%s)  %s' % (marker[0], where))
            continue
        if marker and marker[0] is None:
            where += '  [the reason has no key]'
        elif marker and marker[0] not in REASONS:
            where += '  [no such reason: %s]' % marker[0]
        print('NO REASON  %s' % where)
        unmarked += 1

    if unmarked:
        print('guarded-files-check: %d of %d direct file calls outside the guarded layer say not why they may'
              ' stay; use the guarded layer (platform/base/LinkGuard.h) or add a comment'
              ' "// outside the guarded layer (<reason>): <words>" on the call or the lines directly above,'
              ' with one of these reasons:' % (unmarked, listed), file=sys.stderr)
        for key, words in REASONS.items():
            print('  %-22s %s' % (key, words), file=sys.stderr)
        return 1
    print('guarded-files-check: %d direct file calls outside the guarded layer, each with its reason;'
          ' %d read-only opens; %d objects read' % (listed, reads, len(objects)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
