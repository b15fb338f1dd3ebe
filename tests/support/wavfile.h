#pragma once

// Reads the format and data chunks of a RIFF WAVE file: what the tests
// know of the sounds the program ships and of what reached a speaker.

#include <QByteArray>
#include <QList>
#include <QString>

struct WavFile
{
    int format = 0; // 1: PCM
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataBytes = -1; // -1: no data chunk
    QByteArray data;       // as much of it as the file holds

    static WavFile read(const QString &path);

    // The first channel of 16-bit PCM, a sample a frame.
    QList<qint16> firstChannel() const;
};
