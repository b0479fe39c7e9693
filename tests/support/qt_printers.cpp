#include "qt_printers.h"

#include <QDebug>

namespace {

// The value as Qt's debug stream writes it: texts quoted and escaped, a variant with its type.
template <typename T> void printDebugText(const T &value, std::ostream *out)
{
    QString text;
    QDebug(&text).nospace() << value;
    *out << text.toStdString();
}

} // namespace

QT_BEGIN_NAMESPACE

void PrintTo(const QString &text, std::ostream *out)
{
    printDebugText(text, out);
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    printDebugText(bytes, out);
}

void PrintTo(const QVariant &value, std::ostream *out)
{
    printDebugText(value, out);
}

QT_END_NAMESPACE
