#!/usr/bin/env python3
"""Writes the sample COMTRADE records delivered in data/samples/.

A three-phase fault on a 60 Hz feeder, as a relay's CTs and VTs see it (secondary values):
100 ms of load (2 A at 30 degrees lagging, 67 V phase to neutral), 150 ms of a three-phase fault
(10 A lagging 75 degrees with a decaying DC offset, voltages collapsed to 20 V), then 150 ms after the
breaker opened (no current, voltages back to 67 V). Channels IA IB IC IN VA VB VC, IEEE C37.111-1991
with ASCII data and CR LF line ends.

The values stay inside the KTU's range of plus or minus 5 times the channel's scale factor for the
delivered relay databases with a scale correction of 1: currents peak below 20 A (1 A relays, scale
4.0; 5 A relays, scale 20.0) and voltages below 150 V (scale 30.0).

Usage: make-comtrade-samples.py [output folder] [--seconds S --rate R --name NAME --wide]
Without options it writes fault1000 and fault4000 (1000 and 4000 samples per second) into the
folder (default: data/samples next to this script's folder). With --seconds, one record of that
length is written (the load-fault-open cycle repeats), for timing the compiler on long records;
--wide gives it 12 analog channels (adds IA2 IB2 IC2 VS VN).
"""

import argparse
import math
import os
import sys

FREQUENCY = 60.0
LOAD_AMPS = 2.0
LOAD_ANGLE = -30.0
FAULT_AMPS = 10.0
FAULT_ANGLE = -75.0
FAULT_TAU = 0.030          # DC offset time constant, seconds
FAULT_DC_SHARE = 0.25      # DC offset at inception as a share of the AC peak, at most
NOMINAL_VOLTS = 67.0
FAULT_VOLTS = 20.0
PREFAULT = 0.100
FAULT = 0.150
OPEN = 0.150
CYCLE = PREFAULT + FAULT + OPEN

AMPS_PER_COUNT = 0.001
VOLTS_PER_COUNT = 0.01
PHASES = (0.0, -120.0, 120.0)
# Slightly unequal phases (CT errors, an imperfectly balanced fault) give the residual IN a trace.
LOAD_BALANCE = (1.0, 1.02, 0.98)
FAULT_BALANCE = (1.0, 0.97, 1.04)


def phase_values(t):
    """Currents (A) and voltages (V) of the three phases at time t (seconds)."""
    local = math.fmod(t, CYCLE)
    w = 2.0 * math.pi * FREQUENCY
    currents, voltages = [], []
    for shift, load_balance, fault_balance in zip(PHASES, LOAD_BALANCE, FAULT_BALANCE):
        v_angle = math.radians(shift)
        if local < PREFAULT:
            i = load_balance * LOAD_AMPS * math.sqrt(2) * math.sin(w * local + v_angle + math.radians(LOAD_ANGLE))
            v = NOMINAL_VOLTS * math.sqrt(2) * math.sin(w * local + v_angle)
        elif local < PREFAULT + FAULT:
            since = local - PREFAULT
            inception = w * PREFAULT + v_angle + math.radians(FAULT_ANGLE)
            peak = fault_balance * FAULT_AMPS * math.sqrt(2)
            # The DC offset makes the current continuous at inception, limited to a share of the peak.
            dc = -peak * math.sin(inception) * FAULT_DC_SHARE
            i = peak * math.sin(w * local + v_angle + math.radians(FAULT_ANGLE)) + dc * math.exp(-since / FAULT_TAU)
            v = FAULT_VOLTS * math.sqrt(2) * math.sin(w * local + v_angle)
        else:
            i = 0.0
            v = NOMINAL_VOLTS * math.sqrt(2) * math.sin(w * local + v_angle)
        currents.append(i)
        voltages.append(v)
    return currents, voltages


def record_rows(rate, samples, wide):
    rows = []
    for n in range(samples):
        t = n / rate
        currents, voltages = phase_values(t)
        amps = currents + [sum(currents)]
        volts = list(voltages)
        if wide:
            # A second set of CTs on the far side (a transformer of ratio 2) and the bus VT.
            amps += [0.5 * i for i in currents]
            volts += [voltages[0], sum(voltages)]
        counts = [round(x / AMPS_PER_COUNT) for x in amps[:4]]
        counts += [round(x / VOLTS_PER_COUNT) for x in volts[:3]]
        if wide:
            counts += [round(x / AMPS_PER_COUNT) for x in amps[4:]]
            counts += [round(x / VOLTS_PER_COUNT) for x in volts[3:]]
        rows.append((n + 1, round(t * 1e6), counts))
    return rows


def write_record(folder, name, rate, seconds, wide=False):
    samples = int(round(rate * seconds))
    rows = record_rows(rate, samples, wide)
    labels = ["IA", "IB", "IC", "IN", "VA", "VB", "VC"]
    phases = ["A", "B", "C", "N", "A", "B", "C"]
    units = ["A", "A", "A", "A", "V", "V", "V"]
    if wide:
        labels += ["IA2", "IB2", "IC2", "VS", "VN"]
        phases += ["A", "B", "C", "A", "N"]
        units += ["A", "A", "A", "V", "V"]
    lines = ["KOV SAMPLE SUBSTATION,KOV-8130 FAULT RECORD",
             "%d,%dA,0D" % (len(labels), len(labels))]
    for k, label in enumerate(labels):
        values = [row[2][k] for row in rows]
        per_count = AMPS_PER_COUNT if units[k] == "A" else VOLTS_PER_COUNT
        lines.append("%d,%s,%s,FEEDER 1,%s,%g,0.0,0.0,%d,%d" %
                     (k + 1, label, phases[k], units[k], per_count, min(values), max(values)))
    lines += ["%d" % FREQUENCY, "1", "%d,%d" % (rate, samples),
              "12/15/26,10:00:00.000000", "12/15/26,10:00:00.%06d" % round(PREFAULT * 1e6), "ASCII"]
    with open(os.path.join(folder, name + ".cfg"), "w", newline="") as cfg:
        cfg.write("\r\n".join(lines) + "\r\n")
    with open(os.path.join(folder, name + ".dat"), "w", newline="") as dat:
        for number, stamp, counts in rows:
            dat.write("%d,%d,%s\r\n" % (number, stamp, ",".join(str(c) for c in counts)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Write the sample COMTRADE records.")
    parser.add_argument("folder", nargs="?", default=os.path.join(here, "..", "data", "samples"))
    parser.add_argument("--seconds", type=float, help="write one record of this length")
    parser.add_argument("--rate", type=int, default=4000, help="samples per second (with --seconds)")
    parser.add_argument("--name", default="long", help="record name (with --seconds)")
    parser.add_argument("--wide", action="store_true", help="12 analog channels (with --seconds)")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    if args.seconds:
        write_record(args.folder, args.name, args.rate, args.seconds, args.wide)
    else:
        write_record(args.folder, "fault1000", 1000, CYCLE)
        write_record(args.folder, "fault4000", 4000, CYCLE)
    return 0


if __name__ == "__main__":
    sys.exit(main())
