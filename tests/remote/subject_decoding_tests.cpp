// The system's own decoding of encoded words in command-mail subjects.

#include "remote/command_mail_data.h"
#include "remote/subject_decoding.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using zelt::remote::decodeCommandMailSubject;
using zelt::remote::DecodedSubject;

namespace {

// One subject: the raw header text, the text expected in the data map, and the expected success
// flag.
struct DecodingCase
{
    const char *name;
    QString raw;
    QString decoded; // null: what a failed decoding leaves is not predictable
    bool ok;         // false: the decoding failed and the mail counts as unknown
};

void PrintTo(const DecodingCase &row, std::ostream *out)
{
    *out << row.name;
}

class SubjectDecoding : public ::testing::TestWithParam<DecodingCase>
{
};

// Goes through CommandMailNormalizeMessageSubject, which returns success and writes its result
// into the given map under key::Subject.
TEST_P(SubjectDecoding, storesTheDecodedText)
{
    const DecodingCase &row = GetParam();
    QVariantMap data;
    const bool ok = RemoteManagement::CommandMailNormalizeMessageSubject(row.raw, data);
    // The subject is stored on failure too; ASSERT stops the row before a missing key could be
    // read.
    ASSERT_TRUE(data.contains(zelt::remote::key::Subject));
    // A null expectation skips the text check; failing rows that do give a text pin what is left
    // around the bad part.
    if (!row.decoded.isNull()) {
        EXPECT_EQ(data.value(zelt::remote::key::Subject).toString().toStdString(), row.decoded.toStdString());
    }
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(data.size(), 1) << "only the subject is written";
}

// A command line in the subject syntax, used plain, as a Q word and as a B word, and each form
// must come back unchanged.
const QString kLine = u"Action:*RequestSubscription**List:*News**Language:*English*"_s;

// The rows pin these rules. Only CR LF pairs are dropped, and a blank or fold before a decoded
// word goes while a tab stays. Underscores become blanks, and "=XX" is read in plain text too.
// Only later words with the first word's exact charset are joined. An unknown charset is read as
// UTF-8 without failing. B words fail when mixed with Q words or preceded by plain text, as do bad
// base64 and bytes the charset does not define. The 20012-character subject is kept raw and
// reported as failed.
INSTANTIATE_TEST_SUITE_P(
    Subjects, SubjectDecoding,
    ::testing::Values(
        DecodingCase{"plainLineUnchanged", kLine, kLine, true},
        DecodingCase{"onlyCrLfPairsGo", u"a\r\n b\r\n\tc\rd\ne"_s, u"a b\tc\rd\ne"_s, true},
        DecodingCase{"equalsQuestionWithoutWordStays", u"a =? b ?= c"_s, u"a =? b ?= c"_s, true},
        DecodingCase{"wholeLineAsQWord", u"=?UTF-8?Q?"_s + kLine + u"?="_s, kLine, true},
        DecodingCase{"wholeLineAsBWord",
                     u"=?UTF-8?B?"_s + QString::fromLatin1(kLine.toUtf8().toBase64()) + u"?="_s, kLine, true},
        DecodingCase{"foldedQWordsJoin", u"=?UTF-8?Q?Gr=C3=BC?=\r\n =?UTF-8?Q?=C3=9Fe?="_s, u"Grüße"_s, true},
        DecodingCase{"foldedWithTabKeepsTheTab", u"=?UTF-8?Q?Gr=C3=BC?=\r\n\t=?UTF-8?Q?=C3=9Fe?="_s,
                     u"Grü\tße"_s, true},
        DecodingCase{"lowerCaseCharsetAndLetter", u"=?utf-8?q?K=C3=B6ln?="_s, u"Köln"_s, true},
        DecodingCase{"underscoreAndEscapedUnderscoreBecomeBlanks", u"=?UTF-8?Q?a_b=5Fc?="_s, u"a b c"_s,
                     true},
        DecodingCase{"otherLetterIsQuotedPrintable", u"=?ISO-8859-1?X?caf=E9?="_s, u"café"_s, true},
        DecodingCase{"bWordsEndingInFillDecodeOneByOne", u"=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?="_s, u"AB"_s,
                     true},
        DecodingCase{"foldedBWordsWithTab", u"=?UTF-8?B?R3LDvA==?=\r\n\t=?UTF-8?B?w59l?="_s, u"Grüße"_s,
                     true},
        DecodingCase{"plainTextThenBlankThenQWord", u"Re: =?UTF-8?Q?K=C3=B6ln?="_s, u"Re:Köln"_s, true},
        DecodingCase{"plainTextAroundQWordsIsQuotedPrintableToo", u"50=25 =?UTF-8?Q?x?= a_b"_s, u"50%x a b"_s,
                     true},
        DecodingCase{"secondWordOfOtherCharsetStaysWrapped", u"=?UTF-8?Q?a?= =?ISO-8859-1?Q?b?="_s,
                     u"a =?ISO-8859-1?Q?b?="_s, true},
        // The first word's charset is data from the mail and is taken literally in the pattern.
        DecodingCase{"charsetIsNoPattern", u"=?U.F-8?Q?a?= =?UTF-8?Q?b?="_s, u"a =?UTF-8?Q?b?="_s, true},
        DecodingCase{"charsetWithParenthesis", u"=?UTF(8?Q?a=C3=A9?="_s, u"aé"_s, true},
        DecodingCase{"unknownCharsetIsReadAsUtf8", u"=?X-UNKNOWN?Q?=C3=A9=FF?="_s, u"é\uFFFD"_s, true},
        DecodingCase{"mixedBAndQWordsFail", u"=?UTF-8?B?QQ==?= =?ISO-8859-1?Q?b?="_s, QString(), false},
        DecodingCase{"plainTextBeforeBWordsFails", u"Action: =?UTF-8?B?QQ==?="_s, QString(), false},
        DecodingCase{"invalidBase64Fails", u"=?UTF-8?B?QUJD!?="_s, u"ABC"_s, false},
        DecodingCase{"loneBase64CharacterFails", u"=?UTF-8?B?QUJDR?="_s, u"ABC"_s, false},
        DecodingCase{"invalidUtf8Fails", u"=?UTF-8?Q?a=FFb?="_s, u"a\uFFFDb"_s, false},
        DecodingCase{"byteUndefinedInWindows1252Fails", u"=?WINDOWS-1252?Q?=81?="_s, u"\uFFFD"_s, false},
        DecodingCase{"overlongSubjectIsNotDecoded", u"=?UTF-8?Q?"_s + QString(20000, u'a') + u"?="_s,
                     u"=?UTF-8?Q?"_s + QString(20000, u'a') + u"?="_s, false}),
    [](const ::testing::TestParamInfo<DecodingCase> &info) { return std::string(info.param.name); });

// One Q-encoded word per row of the charset table, with a byte (or two) that the charset defines.
struct CharsetCase
{
    // Put into the encoded word exactly as written, so the lower-case names of some rows also
    // check that charset names ignore case.
    const char *charset;
    // Q-encoded bytes the charset defines: one byte for single-byte sets, two for sets such as
    // WINDOWS-932.
    const char *escaped;
    QString text;
};

class Charsets : public ::testing::TestWithParam<CharsetCase>
{
};

// Calls decodeCommandMailSubject directly; its decoded flag must be set for every charset in the
// table.
TEST_P(Charsets, bytesAreTakenInTheNamedCharset)
{
    const CharsetCase &row = GetParam();
    const DecodedSubject result = decodeCommandMailSubject(
        u"=?"_s + QString::fromLatin1(row.charset) + u"?Q?"_s + QString::fromLatin1(row.escaped) + u"?="_s);
    EXPECT_TRUE(result.decoded);
    EXPECT_EQ(result.text, row.text) << row.charset;
}

// One row per charset name, 31 in all, as the suite name says.
INSTANTIATE_TEST_SUITE_P(
    TableOf31, Charsets,
    ::testing::Values(
        CharsetCase{"UTF-8", "=C3=A9", u"é"_s}, CharsetCase{"ISO-8859-1", "=E9", u"é"_s},
        CharsetCase{"ISO-8859-2", "=B1", u"ą"_s}, CharsetCase{"ISO-8859-3", "=A1", u"Ħ"_s},
        CharsetCase{"ISO-8859-4", "=A1", u"Ą"_s}, CharsetCase{"ISO-8859-5", "=B0", u"А"_s},
        CharsetCase{"ISO-8859-6", "=C7", u"ا"_s}, CharsetCase{"ISO-8859-7", "=E1", u"α"_s},
        CharsetCase{"ISO-8859-8", "=E0", u"א"_s}, CharsetCase{"ISO-8859-9", "=FD", u"ı"_s},
        CharsetCase{"ISO-8859-10", "=A1", u"Ą"_s},
        // Read as windows-874: byte 80 is the euro sign there and a control in ISO-8859-11.
        CharsetCase{"iso-8859-11", "=80", u"€"_s}, CharsetCase{"ISO-8859-13", "=A1", u"”"_s},
        CharsetCase{"ISO-8859-14", "=A1", u"Ḃ"_s}, CharsetCase{"ISO-8859-15", "=A4", u"€"_s},
        CharsetCase{"ISO-8859-16", "=A1", u"Ą"_s}, CharsetCase{"WINDOWS-874", "=A1", u"ก"_s},
        CharsetCase{"WINDOWS-932", "=82=A0", u"あ"_s}, CharsetCase{"WINDOWS-936", "=C4=E3", u"你"_s},
        CharsetCase{"WINDOWS-949", "=B0=A1", u"가"_s}, CharsetCase{"WINDOWS-950", "=A4=A4", u"中"_s},
        CharsetCase{"WINDOWS-1250", "=9A", u"š"_s}, CharsetCase{"WINDOWS-1251", "=C0", u"А"_s},
        CharsetCase{"windows-1252", "=E9", u"é"_s}, CharsetCase{"WINDOWS-1253", "=E1", u"α"_s},
        CharsetCase{"WINDOWS-1254", "=FD", u"ı"_s}, CharsetCase{"WINDOWS-1255", "=E0", u"א"_s},
        CharsetCase{"WINDOWS-1256", "=C7", u"ا"_s}, CharsetCase{"WINDOWS-1257", "=E0", u"ą"_s},
        CharsetCase{"WINDOWS-1258", "=F5", u"ơ"_s}, CharsetCase{"Shift_JIS", "=82=A0", u"あ"_s}),
    [](const ::testing::TestParamInfo<CharsetCase> &info) {
        // gtest names may hold only letters, digits and underscores, so each other character
        // becomes '_'; "ISO-8859-1" gives "ISO_8859_1".
        std::string name = info.param.charset;
        for (char &c : name) {
            // The cast keeps a char with its high bit set from reaching isalnum as a negative
            // value, which is undefined.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

} // namespace
