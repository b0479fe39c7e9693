#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace zelt::platform {

// A text-keyed dictionary that several threads may read and write: the
// configuration, the application-wide flags and every engine's hand-over state.
// Each call is atomic on its own; a caller needing several keys consistent takes a snapshot().
class SharedDictionary
{
public:
    SharedDictionary() = default;
    explicit SharedDictionary(const QVariantMap &initial) : m_values(initial) {}

    // The value of key, or defaultValue when the key is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    // The value of key; a missing key is a programming error, reported by an invalid QVariant and a warning.
    QVariant require(const QString &key) const;
    void set(const QString &key, const QVariant &value);
    // Adds delta to the whole number under key (0 when absent) in one step, so that several threads can
    // count into one key.
    void add(const QString &key, qint64 delta);
    bool contains(const QString &key) const;
    void remove(const QString &key);
    void clear();
    // Replaces every entry at once (a new dictionary for a new run).
    void reset(const QVariantMap &values = {});
    QStringList keys() const;
    QVariantMap snapshot() const;

    // Text, integer and truth readings of a value stored in any of those forms
    // (stored settings come back as text: "True"/"False", "12").
    QString text(const QString &key, const QString &defaultValue = {}) const;
    qint64 integer(const QString &key, qint64 defaultValue = 0) const;
    bool boolean(const QString &key, bool defaultValue = false) const;

private:
    mutable QMutex m_mutex;
    QVariantMap m_values;
};

// Truth reading shared by every place that reads a stored setting back: "true"/"1" in any case is true.
bool variantToBool(const QVariant &value, bool defaultValue = false);

} // namespace zelt::platform
