/*
 * Checks that a TranscriptRecorder turns raw traffic into readable "C: " and "S: " lines in a
 * TranscriptCollector while masking secrets. Each case lists pieces in the order curl's debug
 * callback would deliver them; the test replays them into the recorder's three entry points. The
 * recorder lives in an inner scope, so it is destroyed before collector.lines() is compared. The
 * expected lines show that line ends are dropped, that credentials after AUTH PLAIN, PASS and APOP
 * and in SASL answers become "***", and that message data appears only as a byte count.
 */
#include "platform/mail/transcript.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelt::platform::mail {
namespace {

// One piece of traffic as curl's debug callback hands it over.
struct Piece
{
    // Client goes to clientProtocol, Server to serverProtocol, and ClientData to clientData as a
    // size alone.
    enum Kind
    {
        Client,
        Server,
        ClientData,
    } kind;
    QByteArray bytes;
};

struct TranscriptCase
{
    const char *name;
    // Pieces in delivery order; a piece may end in the middle of a line, so the recorder must join
    // them.
    std::vector<Piece> traffic;
    // One entry per complete line, prefixed by direction, with CR LF removed.
    QStringList expected;
};

void PrintTo(const TranscriptCase &c, std::ostream *out)
{
    *out << c.name;
}

class TranscriptRedaction : public testing::TestWithParam<TranscriptCase>
{
};

TEST_P(TranscriptRedaction, showsTheDialogueWithoutSecrets)
{
    // The recorder's destruction comes before this comparison; even then an unfinished line does
    // not appear, as IncompleteSecretNeverShows expects.
    TranscriptCollector collector;
    {
        TranscriptRecorder recorder(&collector);
        for (const Piece &piece : GetParam().traffic) {
            if (piece.kind == Piece::Client)
                recorder.clientProtocol(piece.bytes);
            else if (piece.kind == Piece::Server)
                recorder.serverProtocol(piece.bytes);
            else
                recorder.clientData(piece.bytes.size());
        }
    }
    EXPECT_EQ(collector.lines(), GetParam().expected);
}

// Builds the expected list from UTF-8 literals so that rows read as plain text.
QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

// base64("\0zelt\0s3cret") and base64 of the user and the password alone.
const QByteArray kPlainResponse = "AHplbHQAczNjcmV0";

// The AUTH LOGIN case shows server challenges verbatim and every client answer as "***" until the
// 235 reply, after which QUIT shows in full. A bare "334 " or "+ " continuation masks the next
// client line whole. The three pieces "PA", "SS s3c" and "ret\r\n" yield the single line "C: PASS
// ***". The 1500- and 500-byte data pieces merge into one 2000-byte line between the server's 354
// and 250 replies.
INSTANTIATE_TEST_SUITE_P(
    Sessions, TranscriptRedaction,
    testing::Values(
        TranscriptCase{"SmtpAuthPlainWithInitialResponse",
                       {{Piece::Client, "AUTH PLAIN " + kPlainResponse + "\r\n"},
                        {Piece::Server, "235 2.7.0 Authentication successful\r\n"},
                        {Piece::Client, "MAIL FROM:<a@example.org>\r\n"}},
                       lines({"C: AUTH PLAIN ***", "S: 235 2.7.0 Authentication successful",
                              "C: MAIL FROM:<a@example.org>"})},
        TranscriptCase{"SmtpAuthLoginChallenges",
                       {{Piece::Client, "AUTH LOGIN\r\n"},
                        {Piece::Server, "334 VXNlcm5hbWU6\r\n"},
                        {Piece::Client, "emVsdA==\r\n"},
                        {Piece::Server, "334 UGFzc3dvcmQ6\r\n"},
                        {Piece::Client, "czNjcmV0\r\n"},
                        {Piece::Server, "235 ok\r\n"},
                        {Piece::Client, "QUIT\r\n"}},
                       lines({"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: ***", "S: 334 UGFzc3dvcmQ6",
                              "C: ***", "S: 235 ok", "C: QUIT"})},
        TranscriptCase{"SmtpAuthRefused",
                       {{Piece::Client, "AUTH PLAIN\r\n"},
                        {Piece::Server, "334 \r\n"},
                        {Piece::Client, kPlainResponse + "\r\n"},
                        {Piece::Server, "535 5.7.8 Authentication credentials invalid\r\n"},
                        {Piece::Client, "QUIT\r\n"}},
                       lines({"C: AUTH PLAIN", "S: 334 ", "C: ***",
                              "S: 535 5.7.8 Authentication credentials invalid", "C: QUIT"})},
        TranscriptCase{"Pop3UserPass",
                       {{Piece::Client, "USER zelt\r\n"},
                        {Piece::Server, "+OK\r\n"},
                        {Piece::Client, "PASS s3cret\r\n"},
                        {Piece::Server, "+OK Logged in.\r\n"}},
                       lines({"C: USER zelt", "S: +OK", "C: PASS ***", "S: +OK Logged in."})},
        TranscriptCase{"Pop3Apop",
                       {{Piece::Client, "APOP zelt 5f4dcc3b5aa765d61d8327deb882cf99\r\n"},
                        {Piece::Server, "+OK Logged in.\r\n"}},
                       lines({"C: APOP zelt ***", "S: +OK Logged in."})},
        TranscriptCase{"Pop3SaslContinuation",
                       {{Piece::Client, "AUTH PLAIN\r\n"},
                        {Piece::Server, "+ \r\n"},
                        {Piece::Client, kPlainResponse + "\r\n"},
                        {Piece::Server, "+OK Logged in.\r\n"},
                        {Piece::Client, "STAT\r\n"}},
                       lines({"C: AUTH PLAIN", "S: + ", "C: ***", "S: +OK Logged in.", "C: STAT"})},
        TranscriptCase{"CommandSplitAcrossPieces",
                       {{Piece::Client, "PA"}, {Piece::Client, "SS s3c"}, {Piece::Client, "ret\r\n"}},
                       lines({"C: PASS ***"})},
        TranscriptCase{"IncompleteSecretNeverShows", {{Piece::Client, "PASS s3cr"}}, QStringList()},
        TranscriptCase{"MessageDataAsSizeOnly",
                       {{Piece::Server, "354 go ahead\r\n"},
                        {Piece::ClientData, QByteArray(1500, 'x')},
                        {Piece::ClientData, QByteArray(500, 'y')},
                        {Piece::Server, "250 queued\r\n"}},
                       lines({"S: 354 go ahead", "C: [message data, 2000 bytes]", "S: 250 queued"})}),
    [](const testing::TestParamInfo<TranscriptCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::platform::mail
