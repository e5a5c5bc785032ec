// A test tool loaded before the ODBC driver manager (LD_PRELOAD): it passes every call on
// unchanged and writes to the file that LUMARO_ODBC_CALL_LOG names what the driver is handed
// for each statement parameter when the statement runs, as the driver reads it then:
//   prepare <length given>
//   param <n> c=<C type> sql=<SQL type> column=<column size> buffer=<buffer length>
//         indicator=<*StrLen_or_Ind, "none" without one> data=<the value's bytes in hex>
//   execute
// A statement's parameters are forgotten when it is prepared again, reset or freed. The
// bytes shown are as many as the indicator says (for a NUL-terminated length, up to the
// terminator; for a fixed-size type, its size); "NULL" for SQL_NULL_DATA.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { maxBindings = 256 };

struct Binding {
    SQLHSTMT statement;
    SQLUSMALLINT number;
    SQLSMALLINT cType, sqlType;
    SQLULEN columnSize;
    SQLPOINTER value;
    SQLLEN bufferLength;
    SQLLEN *indicator;
};

static struct Binding bindings[maxBindings];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

// The function a call goes on to: a library's call to a function it defines itself (a
// driver calling its own entry point) stays in that library; any other goes to the driver
// manager, loaded by then (by the program or, locally, by Qt's plugin).
static void *next(const char *name, void *caller, int *fromClient)
{
    Dl_info info;
    *fromClient = 1;
    if (dladdr(caller, &info) && info.dli_fname) {
        void *self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (self) {
            void *own = dlsym(self, name);
            Dl_info where;
            const int mine = own && dladdr(own, &where) && where.dli_fbase == info.dli_fbase;
            dlclose(self);
            if (mine) {
                *fromClient = 0;
                return own;
            }
        }
    }
    void *manager = dlopen("libodbc.so.2", RTLD_LAZY | RTLD_NOLOAD);
    void *f = manager ? dlsym(manager, name) : NULL;
    if (manager)
        dlclose(manager);
    if (!f) {
        fprintf(stderr, "OdbcCallLog: no driver manager's %s\n", name);
        abort();
    }
    return f;
}

static FILE *openLog(void)
{
    const char *path = getenv("LUMARO_ODBC_CALL_LOG");
    return path && *path ? fopen(path, "a") : NULL;
}

static void forget(SQLHSTMT statement)
{
    for (int i = 0; i < maxBindings; ++i) {
        if (bindings[i].statement == statement)
            bindings[i].statement = NULL;
    }
}

static size_t fixedSize(SQLSMALLINT cType)
{
    switch (cType) {
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    default:
        return 0;
    }
}

static size_t wcslen16(const unsigned char *text)
{
    size_t n = 0;
    while (text[2 * n] || text[2 * n + 1])
        ++n;
    return n;
}

static void forgetLocked(SQLHSTMT statement)
{
    pthread_mutex_lock(&lock);
    forget(statement);
    pthread_mutex_unlock(&lock);
}

// A statement's parameters end with the statement and with SQL_RESET_PARAMS.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option)
{
    int fromClient;
    SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT) = next("SQLFreeStmt", __builtin_return_address(0), &fromClient);
    if (fromClient && (option == SQL_RESET_PARAMS || option == SQL_DROP))
        forgetLocked(statement);
    return real(statement, option);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    int fromClient;
    SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE) = next("SQLFreeHandle", __builtin_return_address(0), &fromClient);
    if (fromClient && type == SQL_HANDLE_STMT)
        forgetLocked(handle);
    return real(type, handle);
}

static void logPrepare(SQLHSTMT statement, SQLINTEGER length)
{
    pthread_mutex_lock(&lock);
    forget(statement);
    FILE *log = openLog();
    if (log) {
        fprintf(log, "prepare %ld\n", (long)length);
        fclose(log);
    }
    pthread_mutex_unlock(&lock);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT statement, SQLWCHAR *text, SQLINTEGER length)
{
    int fromClient;
    SQLRETURN (*real)(SQLHSTMT, SQLWCHAR *, SQLINTEGER) = next("SQLPrepareW", __builtin_return_address(0), &fromClient);
    if (fromClient)
        logPrepare(statement, length);
    return real(statement, text, length);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length)
{
    int fromClient;
    SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLINTEGER) = next("SQLPrepare", __builtin_return_address(0), &fromClient);
    if (fromClient)
        logPrepare(statement, length);
    return real(statement, text, length);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN bufferLength, SQLLEN *indicator)
{
    int fromClient;
    SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
                      SQLLEN, SQLLEN *) = next("SQLBindParameter", __builtin_return_address(0), &fromClient);
    if (!fromClient)
        return real(statement, number, ioType, cType, sqlType, columnSize, digits, value, bufferLength, indicator);
    pthread_mutex_lock(&lock);
    int slot = -1;
    for (int i = 0; i < maxBindings; ++i) {
        if (bindings[i].statement == statement && bindings[i].number == number) {
            slot = i;
            break;
        }
        if (slot < 0 && !bindings[i].statement)
            slot = i;
    }
    if (slot >= 0)
        bindings[slot] = (struct Binding){statement, number, cType, sqlType, columnSize, value, bufferLength, indicator};
    pthread_mutex_unlock(&lock);
    return real(statement, number, ioType, cType, sqlType, columnSize, digits, value, bufferLength, indicator);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statement)
{
    int fromClient;
    SQLRETURN (*real)(SQLHSTMT) = next("SQLExecute", __builtin_return_address(0), &fromClient);
    if (!fromClient)
        return real(statement);
    pthread_mutex_lock(&lock);
    FILE *log = openLog();
    for (unsigned number = 1; log && number <= 0xFFFF; ++number) {
        const struct Binding *b = NULL;
        for (int i = 0; i < maxBindings && !b; ++i) {
            if (bindings[i].statement == statement && bindings[i].number == number)
                b = &bindings[i];
        }
        if (!b)
            break;
        fprintf(log, "param %u c=%d sql=%d column=%lu buffer=%ld indicator=", number, b->cType, b->sqlType,
                (unsigned long)b->columnSize, (long)b->bufferLength);
        const unsigned char *bytes = b->value;
        size_t count = fixedSize(b->cType);
        if (!b->indicator) {
            fprintf(log, "none");
        } else {
            fprintf(log, "%ld", (long)*b->indicator);
            if (*b->indicator >= 0)
                count = (size_t)*b->indicator;
            else if (*b->indicator == SQL_NTS)
                count = b->cType == SQL_C_WCHAR ? 2 * wcslen16(bytes) : strlen((const char *)bytes);
        }
        fprintf(log, " data=");
        if (b->indicator && *b->indicator == SQL_NULL_DATA)
            fprintf(log, "NULL");
        else
            for (size_t i = 0; bytes && i < count; ++i)
                fprintf(log, "%02X", bytes[i]);
        fprintf(log, "\n");
    }
    if (log) {
        fprintf(log, "execute\n");
        fclose(log);
    }
    pthread_mutex_unlock(&lock);
    return real(statement);
}
