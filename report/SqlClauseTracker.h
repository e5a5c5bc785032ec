#pragma once

#include "report/SqlLexer.h"
#include "report/SqlValues.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <vector>

namespace lumaro::report {

// Follows the clauses of a statement, one subquery level at a time, to find where a bare
// placeholder ("{1}", "{2}" in code) stands in a name slot: a place where the template asks
// for a name rather than for a value. The tracker reads SQL Server and unknown servers, and
// PostgreSQL where its parser cannot read a statement. A name slot is one only where it lies
// in no condition and is not compared (WHERE, ON, HAVING, WHEN, SET's right side, VALUES,
// RETURNING, LIMIT, the operands of a comparison or test and NULLIF's arguments, IN/EXISTS/ANY
// and everything in a subquery standing there, a table function's arguments). A wide blank
// (U+3000) ends a word, as SQL Server reads it:
// - An item of a SELECT list (also inside arithmetic, functions, a CASE result arm or a
//   subquery there), a column list of INSERT: Name.
// - A FROM, JOIN, APPLY, UPDATE, INSERT [INTO], DELETE [FROM], MERGE [INTO], TABLE, SELECT
//   INTO, CREATE/ALTER/DROP/LOCK/TRUNCATE TABLE or FOR UPDATE OF target, also before a
//   table hint (nolock): Table.
// - An ORDER BY, GROUP BY (ROLLUP, CUBE, GROUPING SETS) or PARTITION BY item of a query, of a
//   window (named ones too) or of an aggregate in a SELECT list: Sort.
// - An alias, a table alias's columns, a collation, EXTRACT's field, a column CREATE TABLE
//   defines or ALTER TABLE adds, drops or changes, SET's target: Single.
// - A cast's type (after "::" or CAST's AS), a column's type after its name in CREATE TABLE,
//   ALTER TABLE ... ADD or ALTER COLUMN, or after ALTER COLUMN ... TYPE, and a cast's type in
//   the USING expression after it: Type.
// - After a sort item or its ASC/DESC: Direction; after NULLS: Nulls.
// A placeholder written against name characters (log_{1}) or a dot (s.{1}) stands where that
// name stands. Everywhere else, and every place the tracker does not recognise: None.
// A "(" followed by SELECT, WITH, INSERT, UPDATE, DELETE or MERGE opens a new level; UNION,
// INTERSECT and EXCEPT start a new member; CASE ... END, OVER (...) and other parentheses
// stay in the clause around them.
class SqlClauseTracker {
public:
    // pieces: the statement as lexSql splits it; its code is what the tracker reads.
    // hashNames: "#" and "##" start a name (SQL Server's temporary tables).
    SqlClauseTracker(QStringView sql, const QList<SqlPiece> &pieces, bool hashNames = false);

    // The slot of the bare placeholder at this offset of the statement.
    NameSlot slotAt(qsizetype offset) const;

    // Whether the bare placeholder at this offset lies in a condition, is compared or is a
    // value of SET, VALUES, LIMIT and the like.
    bool comparedAt(qsizetype offset) const;

private:
    // Window: the WINDOW clause, whose parentheses are windows. Columns: the column list of an
    // INSERT. Definition: ALTER TABLE's ADD, DROP or ALTER COLUMN. Elements: the columns CREATE
    // TABLE defines, or an alias's column list. Set: UPDATE's SET. Using: the expression after
    // ALTER COLUMN ... TYPE ... USING.
    enum class Clause { Unknown, Select, Target, Sort, With, Window, Columns, Definition, Elements, Set, Using, Other };

    // A stretch of one clause item that is tested as a whole: once it holds a comparison,
    // no placeholder in it or in a stretch below it is a name slot.
    struct Segment {
        int parent = -1;
        bool tainted = false;
    };
    struct Frame {
        Clause clause = Clause::Unknown;
        int segment = -1;
        int itemParent = -1;    // the parent of the next item's segment after a comma
        int levelRoot = -1;     // the segment of the subquery level this frame belongs to
        int outerSegment = -1;  // the segment the parentheses of this frame stand in
        bool level = false;       // the frame opens a subquery level (or is the statement's)
        bool clauseHere = false;  // the clause began in this frame: its commas separate items
        bool afterTop = false;    // the operand of TOP comes next
        bool topOperand = false;  // the frame is TOP's (n)
        bool window = false;      // the frame is a window's OVER (...)
        bool arguments = false;   // the frame holds a function's arguments or a row
        QStringView opener;       // the name before the frame's "(" (a function's, a table's)
        QStringView targetWord;   // the word that began the Target clause
        std::size_t firstFound = 0;  // the first placeholder found inside the frame
        std::vector<int> cases;   // per open CASE: the segment it stands in
    };
    struct Found {
        qsizetype offset;
        NameSlot slot;
        int segment;
    };

    // operand: an operator stands right before the word.
    void word(QStringView w, QStringView previous, QStringView next, bool call, bool operand);
    // columns: the parentheses list the columns a table is made with, or an alias's.
    void open(bool subquery, bool window, QStringView opener, bool columns = false);
    void close();
    void comma();
    void endStatement();
    void enter(Clause clause);
    void taint() { m_segments[std::size_t(frame().segment)].tainted = true; }
    // Whether the frame defines columns, where a name's place alone makes it one: NOT NULL or
    // a default's operators there compare none of them.
    bool definesByPlace()
    {
        return frame().clauseHere && (frame().clause == Clause::Elements || frame().clause == Clause::Definition);
    }
    int segment(int parent, bool tainted);
    bool tainted(int segment) const;
    Frame &frame() { return m_frames.back(); }

    std::vector<Segment> m_segments;
    std::vector<Frame> m_frames;
    std::vector<Found> m_found;
    QHash<qsizetype, NameSlot> m_slots;
    QHash<qsizetype, bool> m_compared;
    bool m_alterTable = false;  // the statement is ALTER TABLE
    bool m_createTable = false; // the statement is CREATE TABLE
    bool m_dropColumn = false;  // ALTER TABLE's Definition drops a column
    bool m_merge = false;       // the statement is MERGE
};

}  // namespace lumaro::report
