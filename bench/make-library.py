#!/usr/bin/env python3
"""Writes relay tests (.rta), their expected operations (.rtv) and relay models in the program's
file formats. Used to write the delivered example library (data/library, --delivered) and the
generated library of the suite benchmark (--generated N).

  make-library.py --delivered OUT_FOLDER
  make-library.py --generated N OUT_FOLDER
"""

import math
import os
import sys

CRLF = "\r\n"

CURRENT = [(1, "IA"), (2, "IB"), (3, "IC"), (4, "IN")]
VOLTAGE = [(5, "VA"), (6, "VB"), (7, "VC")]


def number(value):
    return "%.2f" % value


def state_block(n, state):
    """state: dict name, time, unit, freq (or freq0/freq1), channels {ch: (mag, phase)},
    inputs {input: terminate letter} (watched inputs, function O->C), next (list of 8)."""
    lines = ["SET%03d" % n, state["name"], number(state["time"]), state.get("unit", "SEC")]
    f0 = state.get("freq0", state.get("freq", 60.0))
    f1 = state.get("freq1", f0)
    lines += [number(f0), number(f1), "000", "CHANNELVAL"]
    for channel in sorted(state["channels"]):
        magnitude, phase = state["channels"][channel]
        lines += [str(channel), number(magnitude), "0.00", number(phase)]
    lines.append("FUNCTION")
    for i in range(1, 7):
        terminate = state.get("inputs", {}).get(i)
        if terminate is None:
            lines += [str(i), "0", "0", "CYC", "F"]
        else:
            lines += [str(i), "1", "0", "MSEC", terminate]
    lines.append("STATE")
    lines += [str(x) for x in state["next"]]
    return lines


def test_text(description, relay, channels, inputs, memo, states):
    lines = ["$NEW", "TEST", description, str(len(states)), relay, "CHANNEL"]
    for channel, label, scale, unit in channels:
        lines += [str(channel), label, number(scale), unit]
    lines.append("CONTACTS")
    for i in range(1, 11):
        lines += [str(i), "OUT%d" % i]
    lines.append("INPUT")
    for i in range(1, 7):
        lines += [str(i), inputs.get(i, "IN%d" % i)]
    lines.append("MEMO")
    lines += memo
    for n, state in enumerate(states, 1):
        lines += state_block(n, state)
    lines.append("END")
    return CRLF.join(lines) + CRLF


def expectation_text(rows):
    """rows: (state, input, seconds or None for NO OPERATE, percent, absolute seconds)"""
    lines = ["KOV-8130 expected operation, version 1", "STATE,INPUT,OPERATION,EXPECTED S,TOLERANCE %,TOLERANCE S"]
    for state, input_, seconds, percent, absolute in rows:
        if seconds is None:
            lines.append("%d,%d,NO OPERATE,,," % (state, input_))
        else:
            lines.append("%d,%d,OPERATE,%.4f,%g,%g" % (state, input_, seconds, percent, absolute))
    return CRLF.join(lines) + CRLF


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", newline="") as out:
        out.write(text)


def write_test(folder, name, test, rows):
    write(folder, name + ".rta", test)
    write(folder, name + ".rtv", expectation_text(rows))


def balanced(magnitude, first, angles=(0.0, -120.0, 120.0)):
    return {first + k: (magnitude, angles[k]) for k in range(3)}


# ---- Feeder overcurrent: 50 high-set definite time on input 1, 51 IEC standard inverse on input 2

OC_CHANNELS = [(c, l, 20.0, "A") for c, l in CURRENT]
OC_INPUTS = {1: "TRIP 50", 2: "TRIP 51"}
OC_MODEL = """# Feeder overcurrent relay: 50 high-set definite time (trip contact on sense input 1) and
# 51 IEC standard inverse (trip contact on sense input 2), phase currents on channels 1 to 3.
channel 1-4 scale=20
over input=1 channels=1-3 pickup=10 delay=100
iec  input=2 channels=1-3 pickup=2 tms=0.2 curve=SI
"""
# The same relay with the 51 time multiplier set to 0.1 instead of 0.2: the inverse-time tests fail.
OC_WRONG_MODEL = """# Feeder overcurrent relay with a wrong setting: 51 time multiplier 0.1 instead of 0.2.
channel 1-4 scale=20
over input=1 channels=1-3 pickup=10 delay=100
iec  input=2 channels=1-3 pickup=2 tms=0.1 curve=SI
"""


def iec_si(current, pickup, tms):
    return tms * 0.14 / ((current / pickup) ** 0.02 - 1.0)


def prefault_currents():
    return {"name": "Prefault - load 1 A", "time": 0.5, "channels": balanced(1.0, 1, (-30.0, -150.0, 90.0)),
            "next": [2] * 8}


def fault_currents(name, ia, seconds, watch):
    channels = balanced(1.0, 1, (-30.0, -150.0, 90.0))
    channels[1] = (ia, -60.0)
    return {"name": name, "time": seconds, "channels": channels, "inputs": {watch: "C"}, "next": [0] * 8}


def overcurrent(folder):
    write(folder, "relay.model", OC_MODEL)
    memo = ["Feeder overcurrent relay: 50 at 10 A, 100 ms; 51 IEC SI at 2 A, TMS 0.2."]
    def test(description, states):
        return test_text(description, "KOV-F51 FEEDER OC", OC_CHANNELS, OC_INPUTS, memo, states)
    write_test(folder, "50 high-set trip at 15 A",
               test("50 trips at 1.5 times its pick-up",
                    [prefault_currents(), fault_currents("Fault - 15 A phase A", 15.0, 1.0, 1)]),
               [(2, 1, 0.100, 1, 0.005), (2, 2, None, 0, 0)])
    write_test(folder, "50 high-set no trip at 9 A",
               test("50 stays out below its pick-up",
                    [prefault_currents(), fault_currents("Fault - 9 A phase A", 9.0, 0.5, 1)]),
               [(2, 1, None, 0, 0)])
    for multiple in (2, 4):
        current = 2.0 * multiple
        seconds = iec_si(current, 2.0, 0.2)
        write_test(folder, "51 IEC SI at %d times pick-up" % multiple,
                   test("51 standard inverse at %d times pick-up, %.3f s" % (multiple, seconds),
                        [prefault_currents(),
                         fault_currents("Fault - %g A phase A" % current, current, math.ceil(seconds * 2 + 1), 2)]),
                   [(2, 2, seconds, 2, 0.010), (2, 1, None, 0, 0)])


# ---- Under-voltage: 27 three-phase, definite time, blocked on a dead circuit

UV_CHANNELS = [(c, l, 60.0, "V") for c, l in VOLTAGE]
UV_MODEL = """# Under-voltage relay 27: trips when all three phase voltages stay at or below 48 V for 500 ms;
# blocked while every phase is below 10 V (a dead circuit). Trip contact on sense input 1.
channel 5-8 scale=60
under input=1 channels=5-7 pickup=48 delay=500 mode=all block=10
"""


def undervoltage(folder):
    write(folder, "relay.model", UV_MODEL)
    memo = ["Under-voltage relay 27: 48 V, 500 ms, all three phases; blocked below 10 V."]
    def test(description, fault_name, voltages, seconds):
        prefault = {"name": "Prefault - 63.5 V", "time": 0.5, "channels": balanced(63.5, 5), "next": [2] * 8}
        fault = {"name": fault_name, "time": seconds, "channels": {5 + k: (voltages[k], (0.0, -120.0, 120.0)[k])
                                                                   for k in range(3)},
                 "inputs": {1: "C"}, "next": [0] * 8}
        return test_text(description, "KOV-V27 UNDERVOLTAGE", UV_CHANNELS, {1: "TRIP 27"}, memo, [prefault, fault])
    write_test(folder, "three-phase dip to 40 V",
               test("27 trips on a three-phase dip", "Dip - 40 V all phases", (40.0, 40.0, 40.0), 2.0),
               [(2, 1, 0.500, 1, 0.005)])
    write_test(folder, "one phase dip no trip",
               test("27 stays out when only one phase dips", "Dip - VA 20 V", (20.0, 63.5, 63.5), 1.0),
               [(2, 1, None, 0, 0)])
    write_test(folder, "dead circuit blocked",
               test("27 is blocked on a dead circuit", "Dead - 5 V", (5.0, 5.0, 5.0), 1.0),
               [(2, 1, None, 0, 0)])


# ---- Under-frequency: 81U, definite time

UF_MODEL = """# Under-frequency relay 81U: trips 200 ms after the frequency falls to 59 Hz or below, while the
# voltage is above 20 V. Trip contact on sense input 1.
channel 5-8 scale=60
underfreq input=1 pickup=59 delay=200 channels=5-7 block=20
"""


def underfrequency(folder):
    write(folder, "relay.model", UF_MODEL)
    memo = ["Under-frequency relay 81U: 59 Hz, 200 ms; blocked below 20 V."]
    def test(description, name, frequency, seconds):
        prefault = {"name": "Prefault - 60 Hz", "time": 0.5, "channels": balanced(63.5, 5), "next": [2] * 8}
        step = {"name": name, "time": seconds, "freq": frequency, "channels": balanced(63.5, 5),
                "inputs": {1: "C"}, "next": [0] * 8}
        return test_text(description, "KOV-F81 FREQUENCY", UV_CHANNELS, {1: "TRIP 81U"}, memo, [prefault, step])
    write_test(folder, "step to 58.5 Hz", test("81U trips below its setting", "Step - 58.5 Hz", 58.5, 2.0),
               [(2, 1, 0.200, 1, 0.005)])
    write_test(folder, "59.5 Hz no trip", test("81U stays out above its setting", "Step - 59.5 Hz", 59.5, 1.0),
               [(2, 1, None, 0, 0)])


# ---- Distance zone 1: mho circle, hand-written phasors (phase A loop)

DZ_CHANNELS = [(c, l, 20.0, "A") for c, l in CURRENT[:3]] + [(c, l, 60.0, "V") for c, l in VOLTAGE]
DZ_MODEL = """# Distance relay, zone 1: mho circle of 10 ohm at 75 degrees on the phase A loop (VA / IA),
# operating after 30 ms, not below 0.5 A. Trip contact on sense input 1.
channel 1-4 scale=20
channel 5-8 scale=60
mho input=1 voltage=5 current=1 reach=10 angle=75 delay=30 minimum=0.5
"""


def distance(folder):
    write(folder, "relay.model", DZ_MODEL)
    memo = ["Distance zone 1: mho 10 ohm at 75 degrees, 30 ms; phase A loop.",
            "Fault phasors written by hand: VA / IA gives the impedance the relay sees."]
    def test(description, name, impedance, angle, seconds):
        current = 5.0
        prefault = {"name": "Prefault - load", "time": 0.5,
                    "channels": {**balanced(1.0, 1, (-20.0, -140.0, 100.0)), **balanced(63.5, 5)}, "next": [2] * 8}
        channels = {**balanced(1.0, 1, (-20.0, -140.0, 100.0)), **balanced(63.5, 5)}
        channels[1] = (current, -angle)
        channels[5] = (current * impedance, 0.0)
        fault = {"name": name, "time": seconds, "channels": channels, "inputs": {1: "C"}, "next": [0] * 8}
        return test_text(description, "KOV-D21 DISTANCE", DZ_CHANNELS, {1: "TRIP Z1"}, memo, [prefault, fault])
    write_test(folder, "fault at 80 percent of reach",
               test("Zone 1 operates inside its reach", "Fault - 8 ohm at 75 deg", 8.0, 75.0, 1.0),
               [(2, 1, 0.030, 1, 0.005)])
    write_test(folder, "fault at 120 percent of reach",
               test("Zone 1 stays out beyond its reach", "Fault - 12 ohm at 75 deg", 12.0, 75.0, 1.0),
               [(2, 1, None, 0, 0)])
    write_test(folder, "resistive fault outside the circle",
               test("Zone 1 stays out for 8 ohm at 30 degrees", "Fault - 8 ohm at 30 deg", 8.0, 30.0, 1.0),
               [(2, 1, None, 0, 0)])


def delivered(out):
    overcurrent(os.path.join(out, "feeder overcurrent"))
    write(out, "wrong-setting.model", OC_WRONG_MODEL)
    undervoltage(os.path.join(out, "under-voltage"))
    underfrequency(os.path.join(out, "under-frequency"))
    distance(os.path.join(out, "distance zone 1"))


def generated(count, out):
    """count two-state tests on the 50 element: half trip (expected 100 ms), half stay out."""
    write(out, "relay.model", OC_MODEL)
    memo = ["Generated two-state test."]
    for n in range(1, count + 1):
        trips = n % 2 == 1
        current = 12.0 + (n % 7) if trips else 5.0 + (n % 4)
        test = test_text("Generated test %d" % n, "KOV-F51 FEEDER OC", OC_CHANNELS, OC_INPUTS, memo,
                         [prefault_currents(), fault_currents("Fault - %g A" % current, current, 0.3, 1)])
        rows = [(2, 1, 0.100, 1, 0.005)] if trips else [(2, 1, None, 0, 0)]
        write_test(out, "test %03d" % n, test, rows)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--delivered":
        delivered(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "--generated":
        generated(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
