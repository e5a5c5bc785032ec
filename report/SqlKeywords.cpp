/*
 * Holds three keyword lists and answers two kinds of question: whether a word is reserved for a
 * given server, and whether an operator text is a run of signs. The two keyword checks both go
 * through isOneOf, which scans a list in order and ignores letter case. The MySQL check takes the
 * union of all three lists. The general check adds SQL Server's list for every server but
 * PostgreSQL. isSignRun looks only at the operator text and shares no state with the keyword
 * checks.
 */
#include "report/SqlKeywords.h"

#include <algorithm>

namespace lumaro::report {
namespace {

// PostgreSQL 15: reserved, and reserved but for a function's or type's name.
constexpr std::array postgresReserved = {
    u"ALL", u"ANALYSE", u"ANALYZE", u"AND", u"ANY", u"ARRAY", u"AS", u"ASC", u"ASYMMETRIC", u"AUTHORIZATION",
    u"BINARY", u"BOTH", u"CASE", u"CAST", u"CHECK", u"COLLATE", u"COLLATION", u"COLUMN", u"CONCURRENTLY",
    u"CONSTRAINT", u"CREATE", u"CROSS", u"CURRENT_CATALOG", u"CURRENT_DATE", u"CURRENT_ROLE", u"CURRENT_SCHEMA",
    u"CURRENT_TIME", u"CURRENT_TIMESTAMP", u"CURRENT_USER", u"DEFAULT", u"DEFERRABLE", u"DESC", u"DISTINCT", u"DO",
    u"ELSE", u"END", u"EXCEPT", u"FALSE", u"FETCH", u"FOR", u"FOREIGN", u"FREEZE", u"FROM", u"FULL", u"GRANT",
    u"GROUP", u"HAVING", u"ILIKE", u"IN", u"INITIALLY", u"INNER", u"INTERSECT", u"INTO", u"IS", u"ISNULL", u"JOIN",
    u"LATERAL", u"LEADING", u"LEFT", u"LIKE", u"LIMIT", u"LOCALTIME", u"LOCALTIMESTAMP", u"NATURAL", u"NOT",
    u"NOTNULL", u"NULL", u"OFFSET", u"ON", u"ONLY", u"OR", u"ORDER", u"OUTER", u"OVERLAPS", u"PLACING", u"PRIMARY",
    u"REFERENCES", u"RETURNING", u"RIGHT", u"SELECT", u"SESSION_USER", u"SIMILAR", u"SOME", u"SYMMETRIC", u"TABLE",
    u"TABLESAMPLE", u"THEN", u"TO", u"TRAILING", u"TRUE", u"UNION", u"UNIQUE", u"USER", u"USING", u"VARIADIC",
    u"VERBOSE", u"WHEN", u"WHERE", u"WINDOW", u"WITH"};

// SQL Server's reserved keywords.
constexpr std::array sqlServerReserved = {
    u"ADD", u"ALL", u"ALTER", u"AND", u"ANY", u"AS", u"ASC", u"AUTHORIZATION", u"BACKUP", u"BEGIN", u"BETWEEN",
    u"BREAK", u"BROWSE", u"BULK", u"BY", u"CASCADE", u"CASE", u"CHECK", u"CHECKPOINT", u"CLOSE", u"CLUSTERED",
    u"COALESCE", u"COLLATE", u"COLUMN", u"COMMIT", u"COMPUTE", u"CONSTRAINT", u"CONTAINS", u"CONTAINSTABLE",
    u"CONTINUE", u"CONVERT", u"CREATE", u"CROSS", u"CURRENT", u"CURRENT_DATE", u"CURRENT_TIME",
    u"CURRENT_TIMESTAMP", u"CURRENT_USER", u"CURSOR", u"DATABASE", u"DBCC", u"DEALLOCATE", u"DECLARE", u"DEFAULT",
    u"DELETE", u"DENY", u"DESC", u"DISK", u"DISTINCT", u"DISTRIBUTED", u"DOUBLE", u"DROP", u"DUMP", u"ELSE", u"END",
    u"ERRLVL", u"ESCAPE", u"EXCEPT", u"EXEC", u"EXECUTE", u"EXISTS", u"EXIT", u"EXTERNAL", u"FETCH", u"FILE",
    u"FILLFACTOR", u"FOR", u"FOREIGN", u"FREETEXT", u"FREETEXTTABLE", u"FROM", u"FULL", u"FUNCTION", u"GOTO",
    u"GRANT", u"GROUP", u"HAVING", u"HOLDLOCK", u"IDENTITY", u"IDENTITY_INSERT", u"IDENTITYCOL", u"IF", u"IN",
    u"INDEX", u"INNER", u"INSERT", u"INTERSECT", u"INTO", u"IS", u"JOIN", u"KEY", u"KILL", u"LEFT", u"LIKE",
    u"LINENO", u"LOAD", u"MERGE", u"NATIONAL", u"NOCHECK", u"NONCLUSTERED", u"NOT", u"NULL", u"NULLIF", u"OF",
    u"OFF", u"OFFSETS", u"ON", u"OPEN", u"OPENDATASOURCE", u"OPENQUERY", u"OPENROWSET", u"OPENXML", u"OPTION",
    u"OR", u"ORDER", u"OUTER", u"OVER", u"PERCENT", u"PIVOT", u"PLAN", u"PRECISION", u"PRIMARY", u"PRINT", u"PROC",
    u"PROCEDURE", u"PUBLIC", u"RAISERROR", u"READ", u"READTEXT", u"RECONFIGURE", u"REFERENCES", u"REPLICATION",
    u"RESTORE", u"RESTRICT", u"RETURN", u"REVERT", u"REVOKE", u"RIGHT", u"ROLLBACK", u"ROWCOUNT", u"ROWGUIDCOL",
    u"RULE", u"SAVE", u"SCHEMA", u"SECURITYAUDIT", u"SELECT", u"SEMANTICKEYPHRASETABLE",
    u"SEMANTICSIMILARITYDETAILSTABLE", u"SEMANTICSIMILARITYTABLE", u"SESSION_USER", u"SET", u"SETUSER",
    u"SHUTDOWN", u"SOME", u"STATISTICS", u"SYSTEM_USER", u"TABLE", u"TABLESAMPLE", u"TEXTSIZE", u"THEN", u"TO",
    u"TOP", u"TRAN", u"TRANSACTION", u"TRIGGER", u"TRUNCATE", u"TRY_CONVERT", u"TSEQUAL", u"UNION", u"UNIQUE",
    u"UNPIVOT", u"UPDATE", u"UPDATETEXT", u"USE", u"USER", u"VALUES", u"VARYING", u"VIEW", u"WAITFOR", u"WHEN",
    u"WHERE", u"WHILE", u"WITH", u"WITHIN", u"WRITETEXT"};

// The words MariaDB reserves that neither list above holds, but the names of types (INT,
// DECIMAL, VARCHAR, ... and UNSIGNED, which CAST takes as one), which a type slot takes; MySQL
// reserves them too. MySQL 8 reserves more (RANK, LEAD, ROW, SYSTEM, EMPTY, GROUPS, CUBE, ...,
// its window functions'), which MariaDB takes as names: a column of that name is a name
// there, and on MySQL 8 such a word where the statement takes a name is no name to its
// parser, which refuses the statement.
constexpr std::array mysqlReserved = {
    u"ACCESSIBLE", u"ASENSITIVE", u"BEFORE", u"CALL", u"CHANGE", u"CONDITION", u"DATABASES", u"DAY_HOUR",
    u"DAY_MICROSECOND", u"DAY_MINUTE", u"DAY_SECOND", u"DELAYED", u"DESCRIBE", u"DETERMINISTIC", u"DISTINCTROW",
    u"DIV", u"DUAL", u"EACH", u"ELSEIF", u"ENCLOSED", u"ESCAPED", u"EXPLAIN", u"FORCE", u"FULLTEXT",
    u"HIGH_PRIORITY", u"HOUR_MICROSECOND", u"HOUR_MINUTE", u"HOUR_SECOND", u"IGNORE", u"INFILE", u"INOUT",
    u"INSENSITIVE", u"INTERVAL", u"ITERATE", u"KEYS", u"LEAVE", u"LINEAR", u"LINES", u"LOCK", u"LOOP",
    u"LOW_PRIORITY", u"MASTER_SSL_VERIFY_SERVER_CERT", u"MATCH", u"MAXVALUE", u"MINUTE_MICROSECOND",
    u"MINUTE_SECOND", u"MOD", u"MODIFIES", u"NO_WRITE_TO_BINLOG", u"OPTIMIZE", u"OPTIONALLY", u"OUT", u"OUTFILE",
    u"PARTITION", u"PURGE", u"RANGE", u"READS", u"READ_WRITE", u"RECURSIVE", u"REGEXP", u"RELEASE", u"RENAME",
    u"REPEAT", u"REPLACE", u"REQUIRE", u"RESIGNAL", u"RLIKE", u"ROWS", u"ROW_NUMBER", u"SCHEMAS",
    u"SECOND_MICROSECOND", u"SENSITIVE", u"SEPARATOR", u"SHOW", u"SIGNAL", u"SPATIAL", u"SPECIFIC", u"SQL",
    u"SQLEXCEPTION", u"SQLSTATE", u"SQLWARNING", u"SQL_BIG_RESULT", u"SQL_CALC_FOUND_ROWS", u"SQL_SMALL_RESULT",
    u"SSL", u"STARTING", u"STRAIGHT_JOIN", u"TERMINATED", u"UNDO", u"UNLOCK", u"USAGE", u"UTC_DATE", u"UTC_TIME",
    u"UTC_TIMESTAMP", u"XOR", u"YEAR_MONTH", u"ZEROFILL"};

}  // namespace

// The MySQL list holds only words absent from the other two, so all three are tested; "TOP", found
// only in SQL Server's list, still counts as reserved here.
bool isMySqlReservedWord(QStringView word)
{
    return isOneOf(word, mysqlReserved) || isOneOf(word, postgresReserved) || isOneOf(word, sqlServerReserved);
}

// With PostgreSQL only its own list applies, so "TOP" is a name there; SQL Server, MySQL and
// unknown servers also take SQL Server's list, so "TOP" is reserved for them, while "SELECT", in
// both lists, is reserved everywhere.
bool isReservedWord(QStringView word, SqlServer server)
{
    // PostgreSQL's list is tested first; SQL Server's list is scanned only when the server is not
    // PostgreSQL.
    return isOneOf(word, postgresReserved) || (server != SqlServer::PostgreSQL && isOneOf(word, sqlServerReserved));
}

// The result comes from the operator's characters alone: "+-+" and "*++" give true, while "<=",
// "%+" and "**" give false; an empty text also gives true, since nothing is left after stripping.
bool isSignRun(QStringView op)
{
    // Any of these characters in the operator makes the answer false at once, before any signs are
    // stripped, so "%+" and "!-" are never counted as a run of signs.
    if (std::any_of(op.begin(), op.end(), [](QChar c) { return QStringView(u"~!@#%^&|`?").contains(c); }))
        return false;
    qsizetype end = op.size();
    // Trailing plus and minus signs are stepped over from the end; "*++" leaves end at 1, while
    // "+-+" leaves end at 0.
    while (end > 0 && (op.at(end - 1) == u'+' || op.at(end - 1) == u'-'))
        --end;
    // Nothing left means the operator is signs only; a single "*" or "/" left means arithmetic
    // followed by signs, so "/-" is true. Anything else left, as with "<+" leaving "<", gives
    // false.
    return end == 0 || (end == 1 && (op.at(0) == u'*' || op.at(0) == u'/'));
}

}  // namespace lumaro::report
