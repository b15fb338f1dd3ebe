// Writes the program's end-of-set chime: a rising two-note figure (G5, then
// C6), each note three harmonic partials with a quick attack and an
// exponential decay. 16-bit PCM WAV, 44.1 kHz, mono.
//   chime OUTPUT.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
constexpr int rate = 44100;
constexpr double length = 1.25; // seconds
constexpr double attack = 0.004;
constexpr double fadeOut = 0.05; // ends the tail at silence, without a click

struct Partial
{
    double multiple, level, decay; // decay: time constant in seconds
};
constexpr Partial partials[] = {{1, 1.0, 0.30}, {2, 0.40, 0.15}, {3, 0.18, 0.08}};

struct Note
{
    double start, frequency, level, sustain; // sustain stretches the decay
};
constexpr Note notes[] = {{0.0, 783.99, 0.75, 1.0}, {0.16, 1046.50, 1.0, 1.5}};

void put16(std::ofstream &out, uint16_t v)
{
    out.put(char(v & 0xff)).put(char(v >> 8));
}

void put32(std::ofstream &out, uint32_t v)
{
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}
}

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }

    const int frames = int(length * rate);
    std::vector<double> mix(frames, 0.0);
    for (const Note &note : notes) {
        for (int i = int(note.start * rate); i < frames; ++i) {
            const double t = double(i) / rate - note.start;
            const double rise = t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1.0;
            double v = 0;
            for (const Partial &p : partials)
                v += p.level * std::exp(-t / (p.decay * note.sustain))
                    * std::sin(2 * std::numbers::pi * note.frequency * p.multiple * t);
            mix[i] += note.level * rise * v;
        }
    }

    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const double gain = 0.8 * 32767 / peak;
    const int fadeFrames = int(fadeOut * rate);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = uint32_t(frames) * 2;
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int i = 0; i < frames; ++i) {
        const int left = frames - 1 - i;
        const double fade = left < fadeFrames ? double(left) / fadeFrames : 1.0;
        put16(out, uint16_t(int16_t(std::lround(mix[i] * gain * fade))));
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
