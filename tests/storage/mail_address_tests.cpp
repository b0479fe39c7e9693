/*
 * Checks isMailAddress against a table of addresses and expected verdicts, once through its text
 * overload and once through its byte overload fed the UTF-8 encoding, so the two must agree on
 * every row. Two byte-only cases follow that no QString row can express.
 */
#include "storage/mail_address.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::storage::isMailAddress;

namespace {

// Every dot-atom local part passes; blanks, quotes, controls, odd dots and a second or missing "@" fail.
// The check of import lines judges their bytes exactly as the text.
TEST(MailAddress, acceptsDotAtomLocalPartsAndRefusesEverythingElse)
{
    const std::pair<QString, bool> addresses[] = {
        {u"user@example.com"_s, true},
        {u"User.Name@Example.COM"_s, true},
        {u"a@b.c"_s, true},
        {u"a-b_c@d-e.f.g"_s, true},
        {u"user+tag@example.com"_s, true},
        {u"o'neil@x.org"_s, true},
        {u"a%b@x.org"_s, true},
        {u"!#$%&'*+/=?^_`{|}~-@x.org"_s, true},
        {u"first.last+news@sub.example.org"_s, true},
        {u"ann@a.."_s, true},
        {u".ann@x.org"_s, false},
        {u"ann.@x.org"_s, false},
        {u"an..n@x.org"_s, false},
        {u"a@bc"_s, false},
        {u"a@.bc"_s, false},
        {u"a@bc."_s, false},
        {u"a+b@c+d.org"_s, false},
        {u"a b@c.d"_s, false},
        {u" a@b.c"_s, false},
        {u"a@b.c "_s, false},
        {u"\"a\"@b.c"_s, false},
        {u"a\"b@c.d"_s, false},
        {u"a\tb@c.d"_s, false},
        {u"a\x7f@c.d"_s, false},
        {u"a@b.c\n"_s, false},
        {u"ü@x.org"_s, false},
        {u"\u212A@b.c"_s, false},
        {u"a@b@c.d"_s, false},
        {u"a(b)@c.d"_s, false},
        {u"a,b@c.d"_s, false},
        {u"<a@b.c>"_s, false},
        {QString(), false},
        {u"@b.c"_s, false},
        {u"a@"_s, false},
        {u"abc"_s, false},
    };
    for (const auto &[address, valid] : addresses) {
        // Puts the address in every failure report of this iteration.
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(isMailAddress(address), valid);
        EXPECT_EQ(isMailAddress(QByteArrayView(address.toUtf8())), valid);
    }
    // The explicit length 7 keeps the NUL inside the array; built from the bare literal, the bytes
    // would end at it.
    EXPECT_FALSE(isMailAddress(QByteArrayView(QByteArray("a\0b@c.d", 7))));
    // A lone 0xFF byte is never valid UTF-8.
    EXPECT_FALSE(isMailAddress(QByteArrayView("a\xFF@c.d")));
}

} // namespace
