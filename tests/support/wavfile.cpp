/*
 * Walks the chunks of a WAVE file held in memory and picks out samples. A file that cannot be
 * opened or lacks the RIFF and WAVE marks gives the defaults, with dataBytes at -1.
 */
#include "wavfile.h"

#include <QFile>

WavFile WavFile::read(const QString &path)
{
    WavFile wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    // Little-endian field of n bytes at i.
    const auto field = [&bytes](qsizetype i, int n) {
        // Starts from the highest byte: 44 AC 00 00 (hex) gives 0xAC, then 0xAC44, which is 44100.
        quint32 v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | quint8(bytes.at(i + k));
        return v;
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = field(at + 4, 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            wav.format = int(field(body, 2));
            wav.channels = int(field(body + 2, 2));
            wav.rate = int(field(body + 4, 4));
            wav.bits = int(field(body + 14, 2));
        } else if (id == "data") {
            // A chunk that claims more than the file holds is cut to what is there, and dataBytes
            // counts that.
            wav.data = bytes.mid(body, qMin<qint64>(size, bytes.size() - body));
            wav.dataBytes = wav.data.size();
        }
        // Chunks are padded to an even length: one of 5 bytes puts the next header 6 bytes after
        // body.
        at = body + qsizetype(size) + (size & 1);
    }
    return wav;
}

QList<qint16> WavFile::firstChannel() const
{
    QList<qint16> samples;
    if (bits != 16 || channels <= 0)
        return samples;
    const qsizetype frame = 2 * channels;
    // In stereo a frame is 4 bytes, so bytes 0 and 1 are read, then 4 and 5. A partial frame at
    // the end is left out. FE FF becomes 0xFFFE, which is -2.
    for (qsizetype i = 0; i + frame <= data.size(); i += frame)
        samples.append(qint16(quint8(data.at(i)) | quint8(data.at(i + 1)) << 8));
    return samples;
}
