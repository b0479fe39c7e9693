/*
 * A QVariantMap guarded by one mutex, where each member holds the lock only for its own single
 * step. text(), integer() and boolean() read through value(), so each works on a copy taken under
 * the lock. Settings stored as text are read back as numbers or truths through those readers.
 */
#include "platform/shared_dictionary.h"

#include <QDebug>
#include <QMutexLocker>

namespace zelt::platform {

QVariant SharedDictionary::value(const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key, defaultValue);
}

QVariant SharedDictionary::require(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        // A present key whose value is an invalid QVariant returns the same invalid value, but
        // without the warning.
        qWarning().noquote() << QStringLiteral("SharedDictionary: missing key ") + key;
        return {};
    }
    return it.value();
}

void SharedDictionary::set(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

void SharedDictionary::add(const QString &key, qint64 delta)
{
    QMutexLocker lock(&m_mutex);
    // Reading and writing under one lock means concurrent adds lose no counts. An absent or
    // non-numeric value counts as 0, so add("n", 5) on a missing key stores 5.
    m_values.insert(key, m_values.value(key).toLongLong() + delta);
}

bool SharedDictionary::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void SharedDictionary::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

void SharedDictionary::clear()
{
    QMutexLocker lock(&m_mutex);
    m_values.clear();
}

void SharedDictionary::reset(const QVariantMap &values)
{
    QMutexLocker lock(&m_mutex);
    m_values = values;
}

QStringList SharedDictionary::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

QVariantMap SharedDictionary::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

QString SharedDictionary::text(const QString &key, const QString &defaultValue) const
{
    const QVariant v = value(key);
    // Only an absent key gives defaultValue; a key holding "" returns "".
    return v.isValid() ? v.toString() : defaultValue;
}

qint64 SharedDictionary::integer(const QString &key, qint64 defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // The value is converted through text, so 12 and " 12 " both give 12, while "12a" or "1.5"
    // give defaultValue.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

bool SharedDictionary::boolean(const QString &key, bool defaultValue) const
{
    return variantToBool(value(key), defaultValue);
}

bool variantToBool(const QVariant &value, bool defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString t = value.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    // Empty text counts as false, not as defaultValue; any other text, such as "yes", gives
    // defaultValue.
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0") || t.isEmpty())
        return false;
    return defaultValue;
}

} // namespace zelt::platform
