#!/usr/bin/env python3
"""Summarises a mono 16-bit WAV recording of a tone: how long the sound lasts (from the first to
the last sample louder than a tenth of the peak), its pitch from the zero crossings within that
stretch, and the longest run of quieter samples inside it in milliseconds (a dropout; a tone's own
zero crossings stay far below a millisecond). Prints one JSON line:
{"seconds": ..., "hertz": ..., "peak": ..., "gapMs": ...}."""
import array
import json
import sys
import wave

with wave.open(sys.argv[1], "rb") as w:
    rate = w.getframerate()
    channels = w.getnchannels()
    samples = array.array("h", w.readframes(w.getnframes()))
if channels > 1:
    samples = samples[::channels]
peak = max((abs(s) for s in samples), default=0)
limit = peak / 10
loud = [i for i, s in enumerate(samples) if abs(s) > limit]
if not loud:
    print(json.dumps({"seconds": 0, "hertz": 0, "peak": peak, "gapMs": 0}))
    sys.exit(0)
first, last = loud[0], loud[-1]
crossings = 0
for i in range(first + 1, last + 1):
    if (samples[i - 1] < 0) != (samples[i] < 0):
        crossings += 1
gap = max((b - a - 1 for a, b in zip(loud, loud[1:])), default=0)
seconds = (last - first) / rate
print(json.dumps({"seconds": seconds, "hertz": crossings / 2 / seconds if seconds else 0, "peak": peak,
                  "gapMs": gap * 1000 / rate}))
