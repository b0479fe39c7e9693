/*
 * Makes and checks the short tokens of confirmation subjects. confirmationToken packs the
 * lower-cased address and label, the action word and the entry date as length-prefixed fields. It
 * keys an HMAC-SHA-256 with the secret that confirmationSecret reads from the configuration, or
 * first creates there, and keeps 16 hex digits. verifyConfirmationToken recomputes that token and
 * compares it without an early exit. tokenHmac keeps per-thread hash states for the latest secret.
 */
#include "mail/confirmation_token.h"

#include "platform/app_state.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <array>

namespace zelt::mail {

namespace {

constexpr qsizetype kTokenDigits = 16;

// Each field with its length in front, so no two different field lists give the same bytes.
void appendField(QByteArray &message, const QString &field)
{
    const QByteArray utf8 = field.toUtf8();
    const quint32 length = quint32(utf8.size());
    // The length takes four bytes, most significant first: a field of two UTF-8 bytes is preceded
    // by the bytes 0, 0, 0, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(char((length >> shift) & 0xff));
    message.append(utf8);
}

// HMAC-SHA-256 of message. The keyed inner and outer hash states are made once per thread and secret and
// copied for each token, so the two tokens of every reply do not derive them again.
QByteArray tokenHmac(const QByteArray &secret, const QByteArray &message)
{
    struct KeyedStates
    {
        QByteArray secret;
        EVP_MD_CTX *inner = EVP_MD_CTX_new();
        EVP_MD_CTX *outer = EVP_MD_CTX_new();
        EVP_MD_CTX *work = EVP_MD_CTX_new();
        bool ready = false;
        ~KeyedStates()
        {
            EVP_MD_CTX_free(inner);
            EVP_MD_CTX_free(outer);
            EVP_MD_CTX_free(work);
        }
    };
    // The states are per thread, so no lock is needed; they are rebuilt only when the secret
    // differs from the one they were made for.
    thread_local KeyedStates states;
    constexpr int kBlock = 64;
    if (!states.ready || states.secret != secret) {
        // Keys longer than the 64-byte SHA-256 block are hashed first and shorter ones are padded
        // with zero bytes, as HMAC defines. A secret created by confirmationSecret is 64 hex
        // digits, exactly one block.
        QByteArray key = secret.size() > kBlock ? QCryptographicHash::hash(secret, QCryptographicHash::Sha256)
                                                : secret;
        key.resize(kBlock, '\0');
        QByteArray innerPad(kBlock, '\0');
        QByteArray outerPad(kBlock, '\0');
        for (int i = 0; i < kBlock; ++i) {
            innerPad[i] = char(key.at(i) ^ 0x36);
            outerPad[i] = char(key.at(i) ^ 0x5c);
        }
        // Any failed step leaves ready false, so this call takes the fallback below and the next
        // call builds the states again.
        states.ready = states.inner && states.outer && states.work &&
                       EVP_DigestInit_ex(states.inner, EVP_sha256(), nullptr) &&
                       EVP_DigestUpdate(states.inner, innerPad.constData(), kBlock) &&
                       EVP_DigestInit_ex(states.outer, EVP_sha256(), nullptr) &&
                       EVP_DigestUpdate(states.outer, outerPad.constData(), kBlock);
        states.secret = secret;
    }
    unsigned char innerHash[EVP_MAX_MD_SIZE];
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int innerSize = 0;
    unsigned int macSize = 0;
    const bool made = states.ready && EVP_MD_CTX_copy_ex(states.work, states.inner) &&
                      EVP_DigestUpdate(states.work, message.constData(), size_t(message.size())) &&
                      EVP_DigestFinal_ex(states.work, innerHash, &innerSize) &&
                      EVP_MD_CTX_copy_ex(states.work, states.outer) &&
                      EVP_DigestUpdate(states.work, innerHash, innerSize) &&
                      EVP_DigestFinal_ex(states.work, mac, &macSize);
    // Only a failed allocation stops OpenSSL; the same digits then come the slow way.
    return made ? QByteArray(reinterpret_cast<const char *>(mac), int(macSize))
                : QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256);
}

} // namespace

QByteArray confirmationSecret()
{
    // Two threads seeing an empty key at once must not store two different secrets.
    static QMutex creating;
    // Holding the lock across both the read and the store makes the first creator's secret the one
    // every caller gets.
    QMutexLocker lock(&creating);
    const QString key = QLatin1StringView(kConfirmationTokenSecretKey);
    QString secret = App::ConfigDetails().text(key);
    if (secret.isEmpty()) {
        std::array<quint32, 8> random{};
        QRandomGenerator::system()->fillRange(random.data(), random.size());
        // Eight 32-bit values give 32 bytes, stored as 64 hex digits; the HMAC key is the UTF-8 of
        // that hex text, not the raw bytes.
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
    const QByteArray digest = tokenHmac(confirmationSecret(), message);
    // The 32-byte digest gives 64 hex digits, and only the first 16 are kept.
    return QString::fromLatin1(digest.toHex().left(kTokenDigits));
}

bool verifyConfirmationToken(const QString &address, const QString &listLabel, const QString &action,
                             const QString &entryDate, const QString &token)
{
    const QString expected = confirmationToken(address, listLabel, action, entryDate);
    const QString given = token.toLower();
    // Only the length can end the check early; past it, every character pair is XORed and the
    // results ORed together.
    if (given.size() != expected.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= char16_t(expected.at(i).unicode() ^ given.at(i).unicode());
    return difference == 0;
}

} // namespace zelt::mail
