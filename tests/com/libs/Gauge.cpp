/*
 * Implements the test control's behaviour: setters store the value and then emit propertyChanged
 * with the property name, and setValue rejects negatives with dispatch error 380 before storing or
 * emitting anything.
 */
#include "Gauge.h"

#include "platform/com/Dispatch.h"

void Gauge::setCaption(const QString &text)
{
    m_caption = text;
    emit propertyChanged(QStringLiteral("Caption"));
}

void Gauge::setValue(int value)
{
    if (value < 0)
        throw lumaro::com::DispatchError(380, QStringLiteral("Invalid property value"));
    m_value = value;
    emit Changed();
    emit propertyChanged(QStringLiteral("Value"));
}

int Gauge::Add(int &n)
{
    // n changes in place, so the caller sees it: with Value 3 and n 4, n becomes 7 and 14 is
    // returned.
    n += m_value;
    return 2 * n;
}

QString Gauge::Greet(const QString &name, const QVariant &suffix)
{
    return QStringLiteral("Hello ") + name + (suffix.isValid() ? suffix.toString() : QStringLiteral("!"));
}

QString Gauge::Cell(int row, int col) const
{
    return m_cells.value({row, col});
}

void Gauge::setCell(int row, int col, const QString &text)
{
    m_cells.insert({row, col}, text);
}

void Gauge::Fail()
{
    throw lumaro::com::DispatchError(5, QStringLiteral("Invalid procedure call or argument"));
}

int Gauge::PressKey(int key)
{
    // KeyPress takes a short by reference, so whatever a handler writes into k is what gets
    // returned.
    short k = short(key);
    emit KeyPress(k);
    return k;
}
