#include "engines/data_exchange/data_files.h"

#include "storage/profile_fields.h"

#include <QStringDecoder>

namespace zelt::engines::data_exchange {

const std::array<const char *, kExportFieldCount> kExportColumns = {
    "EMailAddress", "Salutation",   "FirstName",    "LastName",     "CustomField1",
    "CustomField2", "CustomField3", "CustomField4", "CustomField5", "CustomField6",
};

QString exportFormatText(ExportFormat format)
{
    switch (format) {
    case ExportFormat::TabCrlf:
        return QStringLiteral("Tab/CRLF");
    case ExportFormat::Crlf2Crlf:
        return QStringLiteral("CRLF/2CRLF");
    case ExportFormat::Xml:
        return QStringLiteral("XML");
    }
    return {};
}

namespace {

// A value as one line of UTF-8: a tab or line end inside it would end its field or record.
QByteArray fieldBytes(const QString &value)
{
    return storage::singleLineFieldValue(value).toUtf8();
}

} // namespace

void appendProfile(QByteArray &out, ExportFormat format, const std::array<QString, kExportFieldCount> &values)
{
    switch (format) {
    case ExportFormat::TabCrlf:
        for (int i = 0; i < kExportFieldCount; ++i) {
            if (i > 0)
                out += '\t';
            out += fieldBytes(values[i]);
        }
        out += kFileLineEnd;
        break;
    case ExportFormat::Crlf2Crlf:
        for (const QString &value : values) {
            out += fieldBytes(value);
            out += kFileLineEnd;
        }
        out += kFileLineEnd;
        break;
    case ExportFormat::Xml:
        out += "<Record>";
        out += kFileLineEnd;
        for (int i = 0; i < kExportFieldCount; ++i) {
            out += '<';
            out += kExportColumns[i];
            out += '>';
            // Markup characters as references.
            out += storage::singleLineFieldValue(values[i]).toHtmlEscaped().toUtf8();
            out += "</";
            out += kExportColumns[i];
            out += '>';
            out += kFileLineEnd;
        }
        out += "</Record>";
        out += kFileLineEnd;
        break;
    }
}

QString lineText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QStringList personalFields(const QString &rest)
{
    QStringList fields = rest.split(QLatin1Char('\t'));
    if (fields.size() > kPersonalFieldCount)
        fields.resize(kPersonalFieldCount);
    for (QString &field : fields)
        field = storage::singleLineFieldValue(field);
    while (fields.size() < kPersonalFieldCount)
        fields.append(QString());
    return fields;
}

bool restHasFieldsPastTheRecord(QByteArrayView rest)
{
    // Behind the ninth tab every field is dropped; a byte there that is no tab is text of such a field.
    int tabs = 0;
    for (const char c : rest) {
        if (c == '\t')
            ++tabs;
        else if (tabs >= kPersonalFieldCount)
            return true;
    }
    return false;
}

QString kilobytesText(qint64 bytes)
{
    // Tenths of a kilobyte, rounded half up in whole numbers, so no binary fraction decides a digit.
    const qint64 tenths = (std::max<qint64>(bytes, 0) * 10 + 512) / 1024;
    const qint64 whole = tenths / 10;
    return (whole > 0 ? QString::number(whole) : QString()) + QLatin1Char('.') + QString::number(tenths % 10);
}

} // namespace zelt::engines::data_exchange
