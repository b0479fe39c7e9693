#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <gtest/gtest-printers.h>

#include <ostream>

// How a failed assertion shows Qt's values: a text quoted, with its line ends and other invisible
// characters escaped, instead of the bytes of its characters; a value of a QVariant with its type; a
// map as its keys with their values. Lists and sets of these print element by element.
//
// Qt's types live in the global namespace, so the test framework finds these printers by
// argument-dependent lookup. The support library puts this header before every source file of a program
// linked with it: a file that did not see a printer would give the framework's printer of that type a
// second, different body in the same program.

QT_BEGIN_NAMESPACE

void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QVariant &value, std::ostream *out);

template <typename Key, typename T> void PrintTo(const QMap<Key, T> &map, std::ostream *out)
{
    *out << '{';
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *out << (it == map.cbegin() ? " " : ", ") << ::testing::PrintToString(it.key()) << ": "
             << ::testing::PrintToString(it.value());
    *out << (map.isEmpty() ? "}" : " }");
}

QT_END_NAMESPACE
