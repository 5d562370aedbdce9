#!/usr/bin/env python3
"""Writes the desk's counter sounds (ui/sounds/*.wav): a short rising
two-note chime when a book is lent or returned, and a low double buzz when a
scan or a book is refused. 16-bit mono PCM at 22 050 Hz, a few kilobytes
each. Run from the repository's root; the files are committed."""
import math
import struct
import wave

RATE = 22050


def tone(freq, ms, volume=0.45, square=False):
    n = int(RATE * ms / 1000)
    fade = int(RATE * 0.006)
    out = []
    for i in range(n):
        phase = math.sin(2 * math.pi * freq * i / RATE)
        v = (1.0 if phase >= 0 else -1.0) * 0.6 if square else phase
        env = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
        out.append(v * env * volume)
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


write("ui/sounds/done.wav", tone(988, 70) + tone(1319, 110))
write("ui/sounds/refused.wav", tone(196, 120, 0.35, True) + silence(50) + tone(196, 160, 0.35, True))
# Stocktaking: a book seen already (one short middle note), a book outside
# the scope (a falling pair), a discarded copy (three short low notes).
write("ui/sounds/again.wav", tone(660, 90, 0.4))
write("ui/sounds/outside.wav", tone(784, 90, 0.4) + tone(523, 140, 0.4))
write("ui/sounds/discarded.wav", tone(330, 60, 0.35, True) + silence(40) + tone(330, 60, 0.35, True) + silence(40)
      + tone(330, 60, 0.35, True))
