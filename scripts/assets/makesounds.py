#!/usr/bin/env python3
"""Synthesises the program's sound effects and writes them into the folder given as argument.

Everything is made here from sine waves, simple resonators and seeded noise, so the same
files come out on every run. Each sound is 16-bit mono; WAV as it is named, and the ones
the program names ".aif"/".aiff" are written as AIFF.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(dst, src, at=0.0, gain=1.0):
    start = int(at * RATE)
    need = start + len(src)
    if need > len(dst):
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def envelope(n, attack, release, sustain_level=1.0):
    """Linear attack, flat, exponential-ish release over the last `release` seconds."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        if i < a:
            e = i / a
        elif i > n - r:
            e = sustain_level * ((n - i) / r) ** 2
        else:
            e = sustain_level
        out.append(e)
    return out


def tone(freq, seconds, harmonics=((1, 1.0),), attack=0.005, release=0.05, vibrato=0.0, glide_to=None):
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq + (glide_to - freq) * (i / n)
        if vibrato:
            f *= 1.0 + vibrato * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t / 0.25)
        phase += 2 * math.pi * f / RATE
        v = 0.0
        for h, amp in harmonics:
            v += amp * math.sin(h * phase)
        out.append(v * env[i])
    return out


def bell(freq, seconds):
    """Struck-bell partials, each decaying on its own."""
    n = int(seconds * RATE)
    partials = ((1.0, 1.0, 6.0), (2.0, 0.5, 9.0), (3.01, 0.25, 14.0), (4.2, 0.12, 20.0))
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for mult, amp, decay in partials:
            v += amp * math.exp(-decay * t) * math.sin(2 * math.pi * freq * mult * t)
        out.append(v * min(1.0, i / 40.0))
    return out


class Resonator:
    """Two-pole band-pass filter (constant peak gain)."""

    def __init__(self, freq, bandwidth):
        r = math.exp(-math.pi * bandwidth / RATE)
        self.a1 = 2 * r * math.cos(2 * math.pi * freq / RATE)
        self.a2 = -r * r
        self.g = 1 - r
        self.y1 = self.y2 = 0.0

    def __call__(self, x):
        y = self.g * x + self.a1 * self.y1 + self.a2 * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def brass(freq, seconds, vibrato=0.0):
    # Brightness grows in the attack like a real horn.
    n = int(seconds * RATE)
    env = envelope(n, 0.03, min(0.12, seconds * 0.4))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1.0 + vibrato * math.sin(2 * math.pi * 5.2 * t) * min(1.0, t / 0.3))
        phase += 2 * math.pi * f / RATE
        bright = min(1.0, 0.35 + t / 0.06)
        v = 0.0
        for h in range(1, 9):
            v += (bright ** (h - 1)) * math.sin(h * phase) / h
        out.append(v * env[i])
    return out


def fanfare():
    rng = random.Random(7)
    out = silence(3.2)
    # Pick-up triplet, then a held chord, then a final rise.
    notes = [
        (0.00, 0.14, 392.0), (0.15, 0.14, 392.0), (0.30, 0.14, 392.0),
        (0.45, 0.45, 523.25), (0.95, 0.28, 392.0), (1.25, 0.28, 523.25),
        (1.55, 1.45, 659.25),
    ]
    for at, dur, f in notes:
        mix(out, brass(f, dur, vibrato=0.006 if dur > 1 else 0.0), at, 0.5)
    # Harmony a third and a sixth below on the long notes.
    mix(out, brass(523.25, 1.45, vibrato=0.005), 1.55, 0.35)
    mix(out, brass(392.0, 1.45, vibrato=0.004), 1.55, 0.3)
    mix(out, brass(329.63, 0.45), 0.45, 0.3)
    # Timpani roll under the last chord.
    roll = []
    body = Resonator(110, 60)
    n = int(1.3 * RATE)
    for i in range(n):
        t = i / RATE
        hits = 0.5 + 0.5 * abs(math.sin(2 * math.pi * 9 * t))
        fade = min(1.0, (n - i) / (0.3 * RATE))
        roll.append((math.sin(2 * math.pi * 98 * t) * 0.6 + body(rng.uniform(-1, 1)) * 4.0)
                    * hits * math.exp(-1.2 * t) * fade)
    mix(out, roll, 1.55, 0.35)
    return out


def cheer(seconds, voices, claps_per_second, seed):
    """A crowd: voiced "yay"/"woo" glides through vowel resonances, and hand claps."""
    rng = random.Random(seed)
    out = silence(seconds)
    for _ in range(voices):
        start = rng.uniform(0.0, 0.35)
        dur = rng.uniform(seconds * 0.5, seconds - start - 0.05)
        f0 = rng.uniform(170, 380)
        rise = rng.uniform(1.15, 1.6)
        formants = rng.choice(((750, 1200), (400, 900), (650, 1700), (300, 2200)))
        r1 = Resonator(formants[0], 110)
        r2 = Resonator(formants[1], 160)
        n = int(dur * RATE)
        env = envelope(n, 0.12, dur * 0.5)
        phase = 0.0
        v = []
        for i in range(n):
            t = i / RATE
            # Up, then falling away at the end of the shout.
            shape = min(1.0, t / (dur * 0.35))
            f = f0 * (1 + (rise - 1) * shape - 0.25 * max(0.0, t / dur - 0.6))
            f *= 1 + 0.02 * math.sin(2 * math.pi * 6.0 * t + start * 10)
            phase = (phase + f / RATE) % 1.0
            src = 2 * phase - 1 + rng.uniform(-0.15, 0.15)
            v.append((r1(src) * 1.0 + r2(src) * 0.6) * env[i])
        mix(out, v, start, 1.0 / math.sqrt(voices))
    # Claps: short bursts of filtered noise at random times.
    n_claps = int(claps_per_second * seconds)
    for _ in range(n_claps):
        at = rng.uniform(0.0, seconds - 0.06)
        r = Resonator(rng.uniform(900, 1800), 900)
        clap = []
        for i in range(int(0.05 * RATE)):
            clap.append(r(rng.uniform(-1, 1)) * math.exp(-i / (0.008 * RATE)))
        fade = 1.0 - 0.6 * (at / seconds)
        mix(out, clap, at, 2.2 * fade)
    # Whole crowd swells in and dies down.
    n = len(out)
    for i in range(n):
        t = i / n
        out[i] *= min(1.0, t / 0.08) * min(1.0, (1 - t) / 0.25)
    return out


def backspace():
    out = tone(950, 0.09, ((1, 1.0), (2, 0.2)), attack=0.001, release=0.06, glide_to=420)
    return out + silence(0.03)


def got_letter():
    out = silence(0.55)
    mix(out, bell(880.0, 0.35), 0.0, 0.5)
    mix(out, bell(1318.5, 0.4), 0.12, 0.5)
    return out


def not_letter():
    out = silence(0.7)
    buzz = ((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14))
    mix(out, tone(311.1, 0.22, buzz, attack=0.01, release=0.05, glide_to=294.0), 0.0, 0.5)
    mix(out, tone(233.1, 0.42, buzz, attack=0.01, release=0.2, glide_to=207.7, vibrato=0.02), 0.24, 0.5)
    return out


def normalise(samples, peak=0.8):
    top = max((abs(v) for v in samples), default=0.0)
    if top == 0:
        return samples
    return [v * peak / top for v in samples]


def pcm16(samples, big_endian):
    fmt = ">h" if big_endian else "<h"
    return b"".join(struct.pack(fmt, max(-32768, min(32767, int(round(v * 32767))))) for v in samples)


def extended80(value):
    """An IEEE 754 80-bit extended float, as AIFF stores the sample rate."""
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value / 2 ** exponent * (1 << 63))
    return struct.pack(">HQ", exponent + 16383, mantissa)


def write_aiff(path, samples):
    data = pcm16(samples, True)
    comm = struct.pack(">hLh", 1, len(samples), 16) + extended80(RATE)
    ssnd = struct.pack(">LL", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">L", len(comm)) + comm + b"SSND" + struct.pack(">L", len(ssnd)) + ssnd
    with open(path, "wb") as f:
        f.write(b"FORM" + struct.pack(">L", len(body)) + body)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm16(samples, False))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: makesounds.py OUTDIR")
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    sounds = {
        "silencesnd.aif": silence(0.5),
        "BSSound.aiff": normalise(backspace(), 0.6),
        "GotLetterSnd.aiff": normalise(got_letter(), 0.7),
        "NotLetterSnd.aiff": normalise(not_letter(), 0.6),
        "Fanfare2.aif": normalise(fanfare(), 0.8),
        "Cheer1.aif": normalise(cheer(3.0, 14, 14, 11), 0.8),
        "Cheer2.aif": normalise(cheer(2.3, 9, 10, 22), 0.8),
        "Cheer3.wav": normalise(cheer(1.7, 5, 7, 33), 0.75),
    }
    for name, samples in sounds.items():
        dest = os.path.join(outdir, name)
        if name.endswith(".wav"):
            write_wav(dest, samples)
        else:
            write_aiff(dest, samples)


if __name__ == "__main__":
    main()
