#include "engines/data_exchange/line_reader.h"

#include <QIODevice>

namespace zelt::engines::data_exchange {

namespace {

constexpr qsizetype kChunkBytes = 64 * 1024;

} // namespace

LineReader::LineReader(QIODevice &device) : m_device(device) {}

bool LineReader::fill()
{
    if (m_atEnd || m_failed)
        return false;
    // What earlier lines took is dropped first, so the buffer holds one line and a chunk at most.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + kChunkBytes);
    const qint64 got = m_device.read(m_buffer.data() + before, kChunkBytes);
    if (got < 0) {
        m_buffer.resize(before);
        m_failed = true;
        m_error = m_device.errorString();
        return false;
    }
    m_buffer.resize(before + qsizetype(got));
    if (got == 0)
        m_atEnd = true;
    return got > 0;
}

bool LineReader::next(QByteArray &line)
{
    if (m_tooLong)
        return false;
    if (!m_startChecked) {
        while (m_buffer.size() < 3 && fill()) {
        }
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_start = m_scanned = 3;
        m_startChecked = true;
    }
    for (;;) {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype end = m_scanned;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end - m_start > kMaxLineBytes) {
            m_tooLong = true;
            return false;
        }
        if (end < size) {
            // A CR as the last buffered byte may be the first half of CR LF: decide once more is read.
            if (data[end] == '\r' && end + 1 == size && !m_atEnd) {
                m_scanned = end;
                if (fill() || m_atEnd)
                    continue;
                return false;
            }
            line = m_buffer.mid(m_start, end - m_start);
            qsizetype after = end + 1;
            if (data[end] == '\r' && after < size && data[after] == '\n')
                ++after;
            m_start = m_scanned = after;
            return true;
        }
        m_scanned = end;
        if (!fill()) {
            if (m_failed)
                return false;
            // The last line may end without a line end.
            if (m_start < m_buffer.size()) {
                line = m_buffer.mid(m_start);
                m_start = m_scanned = m_buffer.size();
                return true;
            }
            return false;
        }
    }
}

} // namespace zelt::engines::data_exchange
