#pragma once

#include <QString>
#include <QVariantMap>

// How a command-mail subject is decoded before it is searched for a command subject line. This is the
// system's own reading of MIME encoded words, driven by the first encoded word of the subject; it is not
// a general RFC 2047 decoder.
namespace zelt::remote {

// Subjects longer than this (in characters, after the CR LF pairs are gone) are not decoded: no command
// subject line is that long, and the patterns' cost grows with the square of the length.
inline constexpr qsizetype kMaxDecodedSubjectLength = 16 * 1024;

struct DecodedSubject
{
    // The text to store under "Subject".
    QString text;
    // False when the decoding failed (invalid Base64, bytes that are not valid in the named charset,
    // an over-long subject); text then holds what could be decoded and the mail counts as unknown.
    bool decoded = true;
};

// The subject decoded as CommandMailNormalizeMessageSubject does, with the outcome of the decoding.
DecodedSubject decodeCommandMailSubject(const QString &subject);

} // namespace zelt::remote

namespace RemoteManagement {

// Decodes the encoded words of a raw subject and stores the text under "Subject" of data, whatever the
// subject holds. Returns false when the decoding failed (see DecodedSubject); the caller then treats
// the mail as unknown.
bool CommandMailNormalizeMessageSubject(const QString &subject, QVariantMap &data);

} // namespace RemoteManagement
