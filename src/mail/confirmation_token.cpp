#include "mail/confirmation_token.h"

#include "platform/app_state.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace zelt::mail {

namespace {

constexpr qsizetype kTokenDigits = 16;

// Each field with its length in front, so no two different field lists give the same bytes.
void appendField(QByteArray &message, const QString &field)
{
    const QByteArray utf8 = field.toUtf8();
    const quint32 length = quint32(utf8.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(char((length >> shift) & 0xff));
    message.append(utf8);
}

} // namespace

QByteArray confirmationSecret()
{
    // Two threads seeing an empty key at once must not store two different secrets.
    static QMutex creating;
    QMutexLocker lock(&creating);
    const QString key = QLatin1StringView(kConfirmationTokenSecretKey);
    QString secret = App::ConfigDetails().text(key);
    if (secret.isEmpty()) {
        std::array<quint32, 8> random{};
        QRandomGenerator::system()->fillRange(random.data(), random.size());
        secret = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random.data()), 32).toHex());
        App::ConfigDetails().set(key, secret);
    }
    return secret.toUtf8();
}

QString confirmationToken(const QString &address, const QString &listLabel, const QString &action,
                          const QString &entryDate)
{
    QByteArray message;
    appendField(message, address.toLower());
    appendField(message, listLabel.toLower());
    appendField(message, action);
    appendField(message, entryDate);
    // One or two tokens go into every reply of an intake: OpenSSL's SHA-256 makes them at a fraction of
    // the cost of Qt's own.
    const QByteArray secret = confirmationSecret();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    const bool made = HMAC(EVP_sha256(), secret.constData(), int(secret.size()),
                           reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
                           mac, &macSize) != nullptr;
    // Only a failed allocation stops OpenSSL; the same digits then come the slow way.
    const QByteArray digest =
        made ? QByteArray(reinterpret_cast<const char *>(mac), int(macSize))
             : QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(kTokenDigits));
}

bool verifyConfirmationToken(const QString &address, const QString &listLabel, const QString &action,
                             const QString &entryDate, const QString &token)
{
    const QString expected = confirmationToken(address, listLabel, action, entryDate);
    const QString given = token.toLower();
    if (given.size() != expected.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= char16_t(expected.at(i).unicode() ^ given.at(i).unicode());
    return difference == 0;
}

} // namespace zelt::mail
