/*
 * QObject with a read-only Count property and an Increment method that raises it.
 */
#pragma once

#include <QObject>

class Counter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
public:
    int count() const { return m_count; }
    Q_INVOKABLE int Increment() { return ++m_count; }

private:
    int m_count = 0;
};
