#include "storage/profile_fields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::storage::singleLineFieldValue;

namespace {

QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

// Each character that would end a field or that XML 1.0 cannot carry becomes one blank; everything
// else, the halves of a surrogate pair included, stays as it is.
TEST(ProfileFields, blanksWhatEndsAFieldOrCannotBeXml)
{
    const struct
    {
        const char *name;
        QString value;
        QString stored;
    } rows[] = {
        {"plain", u"Jörg Weiß <b>&amp;"_s, u"Jörg Weiß <b>&amp;"_s},
        {"controls", u"a\tb\r\nc\u0000d\u007Fe\u0085f\u2028g\u2029h"_s, u"a b  c d e f g h"_s},
        {"non-characters", units({u'a', 0xFFFE, u'b', 0xFFFF, u'c'}), u"a b c"_s},
        {"characters XML keeps", units({0xFFFD, 0xFDD0, 0xE000, 0xD7FF}),
         units({0xFFFD, 0xFDD0, 0xE000, 0xD7FF})},
        {"pair", u"x😀y"_s, u"x😀y"_s},
        {"pair of the last plane", units({0xDBFF, 0xDFFF}), units({0xDBFF, 0xDFFF})},
        {"lone high", units({u'a', 0xD800, u'b'}), u"a b"_s},
        {"high at the end", units({u'a', 0xD83D}), u"a "_s},
        {"lone low", units({0xDE00, u'b'}), u" b"_s},
        {"halves reversed", units({0xDE00, 0xD83D}), u"  "_s},
        {"two highs, then a low", units({0xD83D, 0xD83D, 0xDE00}), units({u' ', 0xD83D, 0xDE00})},
    };
    for (const auto &row : rows)
        EXPECT_EQ(singleLineFieldValue(row.value), row.stored) << row.name;
}

} // namespace
