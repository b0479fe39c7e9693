#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace zelt::sql {

// An ordered column -> value list for insertRecord(); keeps the order the columns were set in.
// Column names compare case-insensitively, as SQL names do; setting a column twice keeps the last value.
class Record
{
public:
    Record() = default;
    Record(std::initializer_list<std::pair<QString, QVariant>> fields)
    {
        for (const auto &field : fields)
            set(field.first, field.second);
    }

    // Sets the value of a column, appending the column when it is new.
    Record &set(const QString &column, const QVariant &value)
    {
        const int at = indexOf(column);
        if (at >= 0)
            m_fields[at].second = value;
        else
            m_fields.append({column, value});
        return *this;
    }

    int size() const { return int(m_fields.size()); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    // Name and value of the i-th column, in insertion order.
    const QString &column(int i) const { return m_fields.at(i).first; }
    const QVariant &value(int i) const { return m_fields.at(i).second; }
    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    // The value of a column, or an invalid QVariant when it is not set.
    QVariant value(const QString &column) const
    {
        const int at = indexOf(column);
        return at >= 0 ? m_fields.at(at).second : QVariant();
    }

private:
    int indexOf(const QString &column) const
    {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i).first.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    QList<std::pair<QString, QVariant>> m_fields;
};

} // namespace zelt::sql
