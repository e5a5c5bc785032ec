#pragma once

#include "report/SqlTemplate.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <vector>

namespace lumaro::report {

// Follows the clauses of a statement, one subquery level at a time, to find where a bare
// placeholder ("{1}", "{2}" in code) stands in a name slot: a place where the template
// asks for a column, table or sort order rather than for a value. The tracker reads SQL
// Server and unknown servers, and PostgreSQL where its parser cannot read a statement.
// - An item of a SELECT list (also inside arithmetic, functions or the result arms of a
//   CASE there) of a query that is no subquery in an expression, unless the item is
//   compared or tested: Name.
// - A FROM, JOIN, APPLY, UPDATE, INSERT INTO or TABLE target: Table.
// - An ORDER BY, GROUP BY or PARTITION BY item of such a query or of a window in its SELECT
//   list: Sort.
// A placeholder counts only where the tokens beside it make it the item itself: not a
// function's name, a type, an alias or a subscripted value. Everywhere else (WHERE, ON,
// HAVING, WHEN, SET, VALUES, RETURNING, LIMIT, a function's arguments after a FROM target,
// an aggregate's ORDER BY, a comparison or condition, and every place the tracker does not
// recognise): None.
// A "(" followed by SELECT, WITH, INSERT, UPDATE, DELETE or MERGE opens a new level; UNION,
// INTERSECT and EXCEPT start a new member; CASE ... END, OVER (...) and other parentheses
// stay in the clause around them.
class SqlClauseTracker {
public:
    // pieces: the statement as lexSql splits it; its code is what the tracker reads.
    SqlClauseTracker(QStringView sql, const QList<SqlPiece> &pieces);

    // The slot of the bare placeholder at this offset of the statement.
    NameSlot slotAt(qsizetype offset) const;

private:
    enum class Clause { Unknown, Select, Target, Sort, With, Other };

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
        std::size_t firstFound = 0;  // the first placeholder found inside the frame
        std::vector<int> cases;   // per open CASE: the segment it stands in
    };
    struct Found {
        qsizetype offset;
        Clause clause;
        int segment;
    };

    void word(QStringView w, QStringView previous, QStringView next);
    void open(bool subquery, bool window = false);
    void close();
    void comma();
    void endStatement();
    void enter(Clause clause);
    void taint() { m_segments[std::size_t(frame().segment)].tainted = true; }
    int segment(int parent, bool tainted);
    bool tainted(int segment) const;
    Frame &frame() { return m_frames.back(); }

    std::vector<Segment> m_segments;
    std::vector<Frame> m_frames;
    std::vector<Found> m_found;
    QHash<qsizetype, NameSlot> m_slots;
};

}  // namespace lumaro::report
