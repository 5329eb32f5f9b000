#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One row of named values. Names are matched without regard to letter case,
// as the database's field names are. A null value (SQL NULL, or never set) is
// kept apart from the empty text.
class Record {
public:
    Record() = default;
    explicit Record(const QStringList& names);

    int count() const { return m_names.size(); }
    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }

    // The stored value; an invalid QVariant when the name is unknown.
    QVariant value(const QString& name) const;
    QVariant valueAt(int index) const { return m_values.at(index); }
    bool isNull(const QString& name) const;
    // The value as text, a null giving the empty text.
    QString text(const QString& name) const;

    // Sets a known field, or appends a new one at the end.
    void setValue(const QString& name, const QVariant& value);
    void setValueAt(int index, const QVariant& value) { m_values[index] = value; }

    bool operator==(const Record& other) const = default;

private:
    QStringList m_names;
    QVector<QVariant> m_values;
    QHash<QString, int> m_index; // lower-case name -> position
};

// The positions of chosen fields in rows that share their field names, learnt
// again only when a row's names differ: a walk over thousands of rows of one
// dataset then reads each field by position instead of by name.
class FieldPositions {
public:
    explicit FieldPositions(QStringList wanted) : m_wanted(std::move(wanted)) {}
    // Position in `record` of each wanted field, in the order given; -1 when absent.
    const QVector<int>& of(const Record& record);
    const QString& name(int k) const { return m_wanted.at(k); }

private:
    QStringList m_wanted;
    QStringList m_names;
    QVector<int> m_positions;
    bool m_learnt = false;
};
