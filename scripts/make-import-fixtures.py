#!/usr/bin/env python3
"""Writes the COMTRADE records of tests/fixtures/comtrade_import/: one small record in every form a
relay writes (1999 and 2013 revisions; ASCII, BINARY, BINARY32 and FLOAT32 data; the .cff single
file), and records that are broken or hostile in one way each.

The forms all carry the same integer samples, so every one of them must import to the same values.
Usage: make-import-fixtures.py [output folder]
"""

import math
import os
import struct
import sys

RATE = 1000
SAMPLES = 40
ANALOG = [  # identifier, phase, unit, a, b, amplitude in counts, phase in degrees
    ("IA", "A", "A", "0.1138916015625", "0", 9000, 0.0),
    ("IB", "B", "A", "0.1138916015625", "0.5", 9000, -120.0),
    ("VA", "A", "kV", "0.004", "-0.25", 20000, 30.0),
]
DIGITAL = ["TRIP", "CB52A"]


def values():
    rows = []
    for n in range(SAMPLES):
        t = n / RATE
        row = [int(round(amp * math.sin(2 * math.pi * 60 * t + math.radians(ph))))
               for (_, _, _, _, _, amp, ph) in ANALOG]
        bits = [1 if n >= 20 else 0, 0 if n >= 25 else 1]
        rows.append((n + 1, n * 1000, row, bits))
    return rows


def cfg_text(revision, file_type, rates=((RATE, SAMPLES),), analog_fields=13, counts=None):
    lines = ["IMPORT TEST,REC 7,%d" % revision if revision else "IMPORT TEST,REC 7"]
    lines.append(counts or "%d,%dA,%dD" % (len(ANALOG) + len(DIGITAL), len(ANALOG), len(DIGITAL)))
    for k, (ident, ph, unit, a, b, _, _) in enumerate(ANALOG, 1):
        fields = [str(k), ident, ph, "FEEDER 7", unit, a, b, "0", "-32767", "32767"]
        if analog_fields == 13:
            fields += ["1000", "1", "S"]
        lines.append(",".join(fields))
    for k, name in enumerate(DIGITAL, 1):
        lines.append("%d,%s,,,0" % (k, name) if analog_fields == 13 else "%d,%s,0" % (k, name))
    lines.append("60")
    lines.append(str(len(rates)) if rates else "0")
    for rate, last in rates or ((0, SAMPLES),):
        lines.append("%s,%d" % (rate, last))
    lines.append("15/12/2026,10:00:00.000000")
    lines.append("15/12/2026,10:00:00.020000")
    lines.append(file_type)
    if revision and revision >= 1999:
        lines.append("1")
    if revision == 2013:
        lines.append("+1h,+1h")
        lines.append("0,0")
    return "\r\n".join(lines) + "\r\n"


def ascii_dat(rows):
    out = []
    for n, t, row, bits in rows:
        out.append(",".join(str(v) for v in [n, t] + row + bits))
    return ("\r\n".join(out) + "\r\n").encode()


def binary_dat(rows, kind):
    out = bytearray()
    for n, t, row, bits in rows:
        out += struct.pack("<II", n, t)
        for v in row:
            out += struct.pack({"BINARY": "<h", "BINARY32": "<i", "FLOAT32": "<f"}[kind], v)
        word = sum(b << i for i, b in enumerate(bits))
        out += struct.pack("<H", word)
    return bytes(out)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "comtrade_import")
    os.makedirs(folder, exist_ok=True)
    rows = values()

    # The same samples in every form.
    write(folder, "form_1991_ascii.cfg", cfg_text(None, "ASCII", analog_fields=10))
    write(folder, "form_1991_ascii.dat", ascii_dat(rows))
    write(folder, "form_1999_ascii.cfg", cfg_text(1999, "ASCII"))
    write(folder, "form_1999_ascii.dat", ascii_dat(rows))
    write(folder, "form_1999_binary.cfg", cfg_text(1999, "BINARY"))
    write(folder, "form_1999_binary.dat", binary_dat(rows, "BINARY"))
    for kind in ("BINARY", "BINARY32", "FLOAT32"):
        write(folder, "form_2013_%s.cfg" % kind.lower(), cfg_text(2013, kind))
        write(folder, "form_2013_%s.dat" % kind.lower(), binary_dat(rows, kind))
    # FLOAT32 of the same samples plus a quarter count: no longer whole numbers.
    write(folder, "form_2013_float32_fractions.cfg", cfg_text(2013, "FLOAT32"))
    write(folder, "form_2013_float32_fractions.dat",
          binary_dat([(n, t, [v + 0.25 for v in row], bits) for n, t, row, bits in rows], "FLOAT32"))
    data = binary_dat(rows, "BINARY32")
    write(folder, "form_2013_binary32_cff.cff",
          ("--- file type: CFG ---\r\n" + cfg_text(2013, "BINARY32") + "--- file type: INF ---\r\n"
           + "--- file type: HDR ---\r\nfeeder 7 trip\r\n"
           + "--- file type: DAT BINARY32: %d ---\r\n" % len(data)).encode() + data)
    # A FLOAT32 .cff names its data section by its form, as recorders write it.
    data = binary_dat(rows, "FLOAT32")
    write(folder, "form_2013_float32_cff.cff",
          ("--- file type: CFG ---\r\n" + cfg_text(2013, "FLOAT32")
           + "--- file type: DAT FLOAT32: %d ---\r\n" % len(data)).encode() + data)
    write(folder, "form_2013_ascii_cff.cff",
          ("--- file type: CFG ---\r\n" + cfg_text(2013, "ASCII") + "--- file type: DAT ASCII ---\r\n").encode()
          + ascii_dat(rows))
    # Time stamps only (no rates): 1000 per second by their stamps.
    write(folder, "form_2013_timestamps.cfg", cfg_text(2013, "BINARY", rates=()))
    write(folder, "form_2013_timestamps.dat", binary_dat(rows, "BINARY"))
    # Two rates: 20 samples at 2000 per second, then 20 at 1000 per second.
    write(folder, "two_rates.cfg", cfg_text(1999, "ASCII", rates=((2000, 20), (1000, 40))))
    write(folder, "two_rates.dat", ascii_dat(rows))

    # Broken and hostile records, one fault each.
    write(folder, "truncated_binary.cfg", cfg_text(2013, "BINARY"))
    write(folder, "truncated_binary.dat", binary_dat(rows, "BINARY")[:-7])
    bad = list(rows)
    n, t, row, bits = bad[17]
    bad[17] = (n, t, [row[0], float("nan"), row[2]], bits)
    write(folder, "nan_float32.cfg", cfg_text(2013, "FLOAT32"))
    write(folder, "nan_float32.dat", binary_dat(bad, "FLOAT32"))
    bad = list(rows)
    n, t, row, bits = bad[3]
    bad[3] = (n, t, [row[0], row[1], float("inf")], bits)
    write(folder, "inf_float32.cfg", cfg_text(2013, "FLOAT32"))
    write(folder, "inf_float32.dat", binary_dat(bad, "FLOAT32"))
    write(folder, "absurd_samples.cfg", cfg_text(2013, "BINARY32", rates=((RATE, 2000000000),)))
    write(folder, "absurd_samples.dat", binary_dat(rows, "BINARY32"))
    write(folder, "absurd_ascii_samples.cfg", cfg_text(1999, "ASCII", rates=((RATE, 2000000000),)))
    write(folder, "absurd_ascii_samples.dat", ascii_dat(rows))
    write(folder, "absurd_channels.cfg", cfg_text(2013, "BINARY", counts="2000000005,2000000000A,5D"))
    write(folder, "absurd_channels.dat", b"")
    write(folder, "counts_do_not_add_up.cfg", cfg_text(2013, "BINARY", counts="6,3A,2D"))
    write(folder, "counts_do_not_add_up.dat", binary_dat(rows, "BINARY"))
    text = cfg_text(2013, "BINARY").replace("0.1138916015625,0.5", "one,0.5")
    write(folder, "multiplier_not_a_number.cfg", text)
    write(folder, "multiplier_not_a_number.dat", binary_dat(rows, "BINARY"))
    write(folder, "short_ascii.cfg", cfg_text(1999, "ASCII"))
    write(folder, "short_ascii.dat", b"\r\n".join(ascii_dat(rows).split(b"\r\n")[:30]) + b"\r\n")
    text_rows = ascii_dat(rows).replace(b"\r\n12,11000,", b"\r\n12,11000,12x,")
    write(folder, "ascii_value_not_a_number.cfg", cfg_text(1999, "ASCII"))
    write(folder, "ascii_value_not_a_number.dat", text_rows)
    write(folder, "unknown_type.cfg", cfg_text(2013, "BINARY64"))
    write(folder, "unknown_type.dat", b"")
    write(folder, "cff_truncated.cff",
          ("--- file type: CFG ---\r\n" + cfg_text(2013, "BINARY") + "--- file type: DAT BINARY: 100000 ---\r\n").encode()
          + binary_dat(rows, "BINARY"))
    write(folder, "cff_without_dat.cff", "--- file type: CFG ---\r\n" + cfg_text(2013, "BINARY"))
    write(folder, "negative_rate.cfg", cfg_text(2013, "BINARY", rates=((-1000, SAMPLES),)))
    write(folder, "negative_rate.dat", binary_dat(rows, "BINARY"))


if __name__ == "__main__":
    main()
