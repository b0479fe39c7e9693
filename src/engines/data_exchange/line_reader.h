#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace zelt::engines::data_exchange {

// The longest line the reader hands out, in bytes; no real data file comes near it.
inline constexpr qsizetype kMaxLineBytes = 1024 * 1024;

// Reads a text file one line at a time without holding more of it than the current line: a line ends
// at CR LF, LF or a lone CR, and the line end is not part of the line. A UTF-8 byte-order mark at the
// very start is skipped. Lines come as the file's bytes (UTF-8 is decoded by the caller). A line longer
// than kMaxLineBytes ends the reading, so memory stays bounded whatever the file holds.
class LineReader
{
public:
    // Reads from the current position of an open device.
    explicit LineReader(QIODevice &device);

    // The next line; false at the end of the data, when reading failed (see failed()) or at a line
    // longer than kMaxLineBytes (see tooLong()).
    bool next(QByteArray &line);
    // Whether the device reported a read error; errorString() says why.
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }
    // Whether reading stopped at a line longer than kMaxLineBytes.
    bool tooLong() const { return m_tooLong; }

private:
    // Reads another chunk behind what is buffered; false at the end of the data or on an error.
    bool fill();

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_start = 0;    // where the current line begins in m_buffer
    qsizetype m_scanned = 0;  // how far the search for its end has got
    bool m_atEnd = false;
    bool m_startChecked = false;
    bool m_failed = false;
    bool m_tooLong = false;
    QString m_error;
};

} // namespace zelt::engines::data_exchange
