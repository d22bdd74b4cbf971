"""Independent reading, writing and state-list editing of .rta test files.

Written from the file and model rules alone, without the C++ model, so that the cross-check in
run_rta_crosscheck.py compares two separate implementations byte for byte. Text is handled as
latin-1 so that every byte of the 8-bit code page maps to one character and back.
"""

import math
import re

# Catalogue texts this module can produce.
MESSAGES = {
    20003: "ERR 00 - Total number of states is out of range ",
    20004: "ERR 01 - UUT label does not exist",
    20006: "ERR 03 - Invalid channel number",
    20007: "ERR 04 - Error reading CHANNEL keyword from file",
    20008: "ERR 05 - Invalid output index",
    20010: "ERR 07 - Invalid input index",
    20012: "ERR 09 - Invalid input function. Input function must be one of : NOOP, C->O or C->O",
    20017: "ERR 12 - Invalid output contact state",
    20018: "ERR 13 - Frequency may not differ by more than a factor of 2 during state",
    20019: "ERR 14 - Final frequency must be between 10.0 and 300 hertz",
    20020: "ERR 15 - Initial frequency must be between 10.0 and 300 hertz",
    20021: "ERR 16 - Invalid magnitude. Magnitude may not exceed 3.535 times the scale factor of channel",
    20022: "ERR 17 - Comtrade file, but the initial frequency does not equal the final frequency",
    20023: "ERR 18 - Error reading comtrade description ",
    20024: "ERR 19 - Magnitude increment too fast. The Magnitude  increment may not exceed 1/256th of "
           "full-scale per cycle",
    20025: "ERR 20 - Invalid phase. Phase must be between -360.0 and +360.0 degrees",
    20026: "ERR 21 - Invalid input delay. Input delay may not exceed 255 milliseconds and must be positive",
    20027: "ERR 22 - Invalid input unit. Input result unit must be one of: A, KA, V and KV",
    20028: "ERR 23 - Invalid input terminate on sense flag. ",
    20029: "ERR 23 - Required next state does not exist",
    20030: "ERR 23 - Invalid state run time unit which must be one of A, KA, V or KV",
    20031: "ERR 23 - Invalid state run time which must be a float number",
    20032: "ERR 24 - Invalid state run time: Range = 0.5 to 2,100,000,000 milliseconds ",
    20033: "ERR 25 - Invalid state run time: Range = 0.01 to 210,000 seconds ",
    20034: "ERR 26 - Invalid state run time: Range = 0.01 to 3500 minutes",
    20035: "ERR 27 - Invalid state run time: Range = 0.05 to 12,600,000 cycles ",
    20036: "ERR 28 - Unable to open file",
    20048: "ERR 39 - Unexpected end of UUT file",
    20049: "ERR 40 - Can not find TYPE keyword in the UUT file",
    20050: "ERR 41 - Invalid channel definition in the UUT file",
    20051: "ERR 42 - Can not find UUT keyword in the UUT file",
    20052: "ERR 43 - Invalid type number in the UUT file",
    20053: "ERR 44 - Invalid scale factor  in the UUT file",
    20054: "ERR 45 - Invalid relay name or type definition in the UUT file",
    20064: "ERR 55 - Unexpected end of file",
    20065: "ERR 56 - Error trying to access a non-existent state",
    20066: "ERR 57 - Invalid scale factor.  The scale factor must be greater than 1.0 and less than 999999.999",
    20067: "ERR 58 - Invalid channel unit designator.  A unit designator must be one of A, KA, V and KV.",
    20068: "ERR 59 - Invalid comtrade channel no",
    20069: "ERR 60 - Invalid comtrade initial sample number",
    20070: "ERR 61 - Invalid comtrade scale correction factor. It should be greater than %f.",
}


def shown(status, detail):
    """What the error box shows for RTA_Exception(status, detail)."""
    text = MESSAGES.get(status, "")
    if detail:
        text += " : " + detail
    return text + "."


class LoadError(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


# ---------------------------------------------------------------------------------------------
# Reading numbers

_BLANKS = "".join(chr(c) for c in range(33)) + "\x7f"
_INT = re.compile(r"[+-]?(?:[0-9]+|(?:\$|0x|x|X)[0-9A-Fa-f]+)\Z")
_FLOAT = re.compile(r"[+-]?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\Z")


_ASCII_UPPER = str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")


def upper(text):
    """Upper case of the ASCII letters only; other bytes of the code page stay as they are."""
    return text.translate(_ASCII_UPPER)


def trim(text):
    return text.strip(_BLANKS)


def read_integer(text):
    t = trim(text)
    if not _INT.match(t):
        return None
    sign = -1 if t[0] == "-" else 1
    body = t.lstrip("+-")
    if body[0] in "$xX" or body[:2] == "0x":
        body = body[1:] if body[0] in "$xX" else body[2:]
        value = int(body, 16)
    else:
        value = int(body, 10)
    value *= sign
    if not -2**31 <= value < 2**31:
        return None
    return value


def read_float(text):
    t = trim(text)
    if not _FLOAT.match(t):
        return None
    value = float(t)
    return value if math.isfinite(value) else None    # a value no 64-bit float holds is no number


def ranged_int(text, low, high):
    v = read_integer(text)
    return v is not None and low <= v <= high, v


SQRT2 = math.sqrt(2.0)


def valid_magnitude(text, scale):
    x = read_float(text)
    return x is not None and 0 <= x <= 99999.999 and x <= scale * 5 / SQRT2, x


def valid_ramp(text, scale, frequency):
    x = read_float(text)
    return x is not None and abs(x) <= frequency * scale * 5 / (256 * SQRT2), x


def valid_phase(text):
    x = read_float(text)
    return x is not None and -360.0 <= x <= 360.0, x


# The literal file rules leave a few cases in which a test that loaded is saved into a file that
# no longer loads, or saving a reloaded test changes the file. The program fixes them in its own way;
# with LITERAL = False the reference follows the program there, with LITERAL = True the plain rules.
LITERAL = False


def fixed(x, decimals=2):
    return "%.*f" % (decimals, x)


def f2(x):
    return fixed(x)


def cut_label(text, capacity):
    return trim(text)[:capacity]   # a blank at the cut stays


def _neighbours(x):
    nearest = fixed(x)
    written = float(nearest)
    other = nearest
    if written > x:
        other = fixed(written - 0.01)
    elif written < x:
        other = fixed(written + 0.01)
    return [nearest, other]


def two_decimals(x, accept):
    """The nearest two-decimal text, or the other neighbour when only that one reads back valid."""
    candidates = _neighbours(x)
    if LITERAL:
        return candidates[0]
    for text in candidates:
        if accept(float(text)):
            return text
    return candidates[0]


def two_decimals_within(x, limit, accept):
    text = two_decimals(x, accept)
    if LITERAL or accept(float(text)) or not math.isfinite(limit) or not abs(x) <= limit + 0.02:
        return text
    sign = -1.0 if x < 0 else 1.0
    steps = math.floor(limit * 100.0)
    for _ in range(3):
        if steps < 0:
            break
        t = fixed(sign * steps / 100.0)
        if accept(float(t)):
            return t
        steps -= 1
    return fixed(x)


# ---------------------------------------------------------------------------------------------
# Model

class Channel:
    def __init__(self, label="", scale=0.0, unit=""):
        self.label, self.scale, self.unit = label, scale, unit


class Phasor:
    def __init__(self, magnitude=0.0, phase=0.0, ramp=0.0):
        self.magnitude, self.phase, self.ramp = magnitude, phase, ramp

    def copy(self):
        return Phasor(self.magnitude, self.phase, self.ramp)


class InputSetting:
    def __init__(self, function=0, terminate=0, delay=0, unit="CYC"):
        self.function, self.terminate, self.delay, self.unit = function, terminate, delay, unit

    def copy(self):
        return InputSetting(self.function, self.terminate, self.delay, self.unit)


class State:
    def __init__(self):
        self.name = ""
        self.channels = {}      # 1..12 -> Phasor
        self.inputs = {}        # 1..6 -> InputSetting
        self.outputs = [0] * 11  # index 1..10; 1 open, 0 closed
        self.initial = 0.0
        self.final = 0.0
        self.time_value = 0.0
        self.time_unit = ""
        self.next = [0] * 9     # index 1..8

    def copy(self):
        s = State()
        s.name = self.name
        s.channels = {k: v.copy() for k, v in self.channels.items()}
        s.inputs = {k: v.copy() for k, v in self.inputs.items()}
        s.outputs = list(self.outputs)
        s.initial, s.final = self.initial, self.final
        s.time_value, s.time_unit = self.time_value, self.time_unit
        s.next = list(self.next)
        return s


class Test:
    def __init__(self):
        self.description = ""
        self.relay = ""
        self.memo = []
        self.channels = [None] + [Channel() for _ in range(12)]
        self.inputs = [None] + [""] * 6
        self.outputs = [None] + [""] * 10
        self.states = []

    def default_state(self):
        s = State()
        rotation = 0
        for i in range(1, 13):
            ch = self.channels[i]
            if ch.label == "":
                continue
            magnitude = 0.0 if ch.unit == "A" else 67.0
            if ch.label == "IP":
                phase = 0.0
            else:
                phase = (0.0, -120.0, 120.0)[rotation % 3]
                rotation += 1
            s.channels[i] = Phasor(magnitude, phase, 0.0)
        for i in range(1, 7):
            if self.inputs[i] != "":
                s.inputs[i] = InputSetting()
        s.outputs = [1] * 11
        s.initial = s.final = 60.0
        s.time_value, s.time_unit = 60.0, "CYC"
        return s


# ---------------------------------------------------------------------------------------------
# Value setters used by the readers

def parse_run_time(value_text, unit_text):
    value = read_float(value_text)
    if value is None:
        raise LoadError(20031)
    unit = upper(trim(unit_text))[:4]
    if unit == "MSEC":
        ok, status = 0.49 < value < 210000000.01, 20032
    elif unit == "SEC":
        ok, status = 0.009 < value < 210000.01, 20033
    elif unit == "MIN":
        ok, status = 0.009 < value < 3500.01, 20034
    elif unit == "CYC":
        ok, status = 0.049 < value < 12600000.01, 20035
    else:
        ok, status = False, 20030
    if not ok:
        raise LoadError(status)
    return value, unit


def set_frequencies(state, initial_text, final_text):
    initial = read_float(initial_text)
    if initial is None or initial < 10.0 or initial > 300.0:
        raise LoadError(20020)
    if trim(final_text) == "":
        final = initial
    else:
        final = read_float(final_text)
        if final is None:
            raise LoadError(20019)
        if final == 0:
            final = initial
        if final < 10.0 or final > 300.0:
            raise LoadError(20019)
    if final / initial > 2.0 or final / initial < 0.5:
        raise LoadError(20018)
    state.initial, state.final = initial, final


def parse_outputs(state, text):
    value = read_integer("$" + trim(text))
    if value is None or value < 0 or value >= 1024:
        raise LoadError(20017)
    for i in range(1, 11):
        state.outputs[i] = 0 if value & (1 << (i - 1)) else 1


def parse_channel(state, number_text, magnitude_text, ramp_text, phase_text, test):
    ok, number = ranged_int(number_text, 1, 12)
    if not ok:
        raise LoadError(20006)
    magnitude = read_float(magnitude_text)
    if magnitude is None:
        raise LoadError(20021)
    created = number not in state.channels
    if created:
        state.channels[number] = Phasor()
    try:
        if magnitude == -1:
            # COMTRADE playback: the checks that need no file are made here; the reader then opens
            # the record, which this cross-check never provides.
            if state.final != state.initial:
                raise LoadError(20022)
            fields = [trim(f) for f in phase_text.split(",")]
            if len(fields) != 3:
                raise LoadError(20023)
            if read_integer(fields[0]) is None:
                raise LoadError(20068)
            if read_integer(fields[1]) is None:
                raise LoadError(20069)
            if read_float(fields[2]) is None:
                raise LoadError(20070)
            raise LoadError(20036)
        setting = state.channels[number]
        setting.magnitude = setting.phase = setting.ramp = 0.0
        scale = test.channels[number].scale
        ok, m = valid_magnitude(magnitude_text, scale)
        if not ok:
            raise LoadError(20021)
        ok, r = valid_ramp(ramp_text, scale, state.initial)
        if not ok:
            raise LoadError(20024)
        ok, p = valid_phase(phase_text)
        if not ok:
            raise LoadError(20025)
        setting.magnitude, setting.ramp, setting.phase = m, r, p
    except LoadError:
        if created:
            del state.channels[number]
        raise


def parse_input(state, number_text, function_text, delay_text, unit_text, terminate_text):
    ok, number = ranged_int(number_text, 1, 6)
    if not ok:
        raise LoadError(20010)
    function = {"0": 0, "1": 1, "2": 2}.get(trim(function_text))
    if function is None:
        raise LoadError(20012)
    ok, delay = ranged_int(delay_text, 0, 255)
    if not ok:
        raise LoadError(20026)
    unit = upper(trim(unit_text))
    if unit not in ("SEC", "MSEC", "MIN", "CYC"):
        raise LoadError(20027)
    terminate = {"F": 0, "C": 1, "O": 2}.get(upper(trim(terminate_text)))
    if terminate is None:
        raise LoadError(20028)
    state.inputs[number] = InputSetting(function, terminate, delay, unit)


def parse_channel_config(channel, label_text, scale_text, unit_text):
    label = trim(label_text)
    if label == "":
        return
    scale = read_float(scale_text)
    if scale is None or not 1.0 <= scale < 999999.999:
        raise LoadError(20066)
    unit = upper(trim(unit_text))
    if unit not in ("V", "A", "KV", "KA"):
        raise LoadError(20067)
    channel.label, channel.scale, channel.unit = cut_label(label, 20), scale, unit


def set_name(state, text):
    if trim(state.name) != trim(text):
        state.name = text


# ---------------------------------------------------------------------------------------------
# UUT database: only what a test load needs (the relay names), with the load failures.

def load_uut_names(path):
    """Returns the list of relay names, or raises LoadError with the database status."""
    try:
        with open(path, "rb") as f:
            data = f.read().decode("latin-1")
    except OSError:
        raise LoadError(20036)
    lines = re.split(r"\r\n|\n|\r", data)
    if lines and lines[-1] == "":
        lines.pop()
    upper_lines = [upper(l) for l in lines]
    if "TYPE" not in upper_lines:
        raise LoadError(20049)
    t = upper_lines.index("TYPE")
    p = t + 1
    types = set()
    while p + 12 < len(lines) and upper(trim(lines[p])) != "END":
        number = read_decimal(trim(lines[p]))
        if number is None:
            raise LoadError(20052)
        for k in range(1, 13):
            fields = [trim(x) for x in lines[p + k].split(",")]
            if len(fields) != 3:
                raise LoadError(20050)
            if read_float(fields[1]) is None:
                raise LoadError(20053)
        types.add(number)
        p += 13
    if not (p < len(lines) and upper(trim(lines[p])) == "END"):
        raise LoadError(20048)
    if "UUT" not in upper_lines or upper_lines.index("UUT") > t:
        raise LoadError(20051)
    names = []
    for line in lines[upper_lines.index("UUT") + 1:t]:
        fields = [trim(x) for x in line.split(",")]
        if len(fields) != 2:
            raise LoadError(20054)
        number = read_decimal(fields[1])
        if number is None:
            raise LoadError(20052)
        if number not in types and upper(fields[0]) != "OTHER":
            raise LoadError(20052)
        names.append(fields[0][:20])
    return names


def read_decimal(text):
    v = read_integer(text)
    if v is None or not re.match(r"[+-]?[0-9]+\Z", trim(text)):
        return None
    return v


# ---------------------------------------------------------------------------------------------
# Test file reading

def split_lines(data):
    text = data.decode("latin-1")
    # Lines end at LF or CR LF; a lone CR belongs to its line.
    lines = text.split("\n")
    last = lines.pop()
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    if last != "":
        lines.append(last)
    return lines


class _Lines:
    def __init__(self, lines, start):
        self.lines, self.pos = lines, start

    def next(self):
        if self.pos >= len(self.lines):
            raise LoadError(20064)
        line = self.lines[self.pos]
        self.pos += 1
        return line


def keyword(line):
    return upper(trim(line))


def load(data, relay_names):
    """Reads a test file's bytes. Returns (status, test, layout); status 0 on success."""
    test = Test()
    if len(data) == 0:
        return 20064, test, None
    lines = split_lines(data)
    start = None
    for i, line in enumerate(lines):
        if upper(line) in ("$NEW", "TEST"):
            start = i
            break
    if start is None:
        return 20064, test, None
    layout = "new" if upper(lines[start]) == "$NEW" else "old"
    reader = _Lines(lines, start + 1)
    known = {upper(n) for n in relay_names}
    try:
        if layout == "new":
            _load_new(reader, test, known)
        else:
            _load_old(reader, test, known)
    except LoadError as e:
        return e.status, test, layout
    return 0, test, layout


def _relay_name(reader, test, known):
    line = reader.next()
    if upper(trim(line)) not in known:
        raise LoadError(20004)
    test.relay = line[:20]
    if not LITERAL and trim(test.relay) != trim(line):
        test.relay = trim(line)[:20]    # the cut would lose part of the name: keep the name itself


def _append(test, state):
    if len(test.states) < 255:
        test.states.append(state)


def _load_new(r, test, known):
    r.next()                                  # TEST
    test.description = r.next()
    if not ranged_int(r.next(), 0, 255)[0]:
        raise LoadError(20003)
    _relay_name(r, test, known)
    if keyword(r.next()) != "CHANNEL":
        raise LoadError(20007)
    while True:
        line = r.next()
        if keyword(line) == "CONTACTS":
            break
        ok, n = ranged_int(line, 1, 12)
        if not ok:
            raise LoadError(20006)
        parse_channel_config(test.channels[n], r.next(), r.next(), r.next())
    while True:
        line = r.next()
        if keyword(line) == "INPUT":
            break
        ok, n = ranged_int(line, 1, 10)
        if not ok:
            raise LoadError(20008)
        test.outputs[n] = cut_label(r.next(), 12)
    while True:
        line = r.next()
        if keyword(line) == "MEMO":
            break
        ok, n = ranged_int(line, 1, 6)
        if not ok:
            raise LoadError(20010)
        test.inputs[n] = cut_label(r.next(), 12)
    while True:
        line = r.next()
        if keyword(line) == "SET001":
            break
        test.memo.append(line)
    first = True
    while True:
        if not first:
            if keyword(r.next()) == "END":
                break
        first = False
        s = State()
        set_name(s, r.next())
        value, unit = parse_run_time(r.next(), r.next())
        s.time_value, s.time_unit = value, unit
        set_frequencies(s, r.next(), r.next())
        parse_outputs(s, r.next())
        r.next()                              # CHANNELVAL
        while True:
            line = r.next()
            if keyword(line) == "FUNCTION":
                break
            if not ranged_int(line, 1, 12)[0]:
                raise LoadError(20006)
            parse_channel(s, line, r.next(), r.next(), r.next(), test)
        while True:
            line = r.next()
            if keyword(line) == "STATE":
                break
            if not ranged_int(line, 1, 6)[0]:
                raise LoadError(20010)
            parse_input(s, line, r.next(), r.next(), r.next(), r.next())
        _next_states(r, s)
        _append(test, s)


def _next_states(r, s):
    for j in range(1, 9):
        ok, v = ranged_int(r.next(), 0, 255)
        if not ok:
            raise LoadError(20029)
        s.next[j] = v


def _load_old(r, test, known):
    test.description = r.next()
    ok, count = ranged_int(r.next(), 0, 255)
    if not ok or (count == 0 and not LITERAL):     # a test has at least one state
        raise LoadError(20003)
    _relay_name(r, test, known)
    for i in range(1, 13):
        parse_channel_config(test.channels[i], r.next(), r.next(), r.next())
    for i in range(1, 11):
        test.outputs[i] = cut_label(r.next(), 12)
    for i in range(1, 7):
        test.inputs[i] = cut_label(r.next(), 12)
    r.next()                                  # MEMO
    set_line_met = False
    for _ in range(70):
        line = r.next()
        if line == "SET001":
            set_line_met = True
            break
        test.memo.append(line)
    for k in range(count):
        if not (k == 0 and set_line_met):
            r.next()                          # SETnnn
        s = State()
        set_name(s, r.next())
        value, unit = parse_run_time(r.next(), r.next())
        s.time_value, s.time_unit = value, unit
        set_frequencies(s, r.next(), r.next())
        parse_outputs(s, r.next())
        for i in range(1, 13):
            m, ramp, ph = r.next(), r.next(), r.next()
            if test.channels[i].label != "":
                parse_channel(s, str(i), m, ramp, ph, test)
        for i in range(1, 7):
            fn, delay, unit, term = r.next(), r.next(), r.next(), r.next()
            if test.inputs[i] != "":
                parse_input(s, str(i), fn, delay, unit, term)
        _next_states(r, s)
        _append(test, s)


# ---------------------------------------------------------------------------------------------
# Test file writing

def _mask(state):
    value = 0
    for i in range(1, 11):
        if state.outputs[i] == 0:
            value |= 1 << (i - 1)
    return "%.3X" % value


_TERMINATE = "FCO"


def _run_time_ok(value, unit):
    try:
        parse_run_time(repr(value), unit)
        return True
    except LoadError:
        return False


def _scale_text(scale):
    return two_decimals(scale, lambda v: 1.0 <= v < 999999.999)


def _frequency_texts(s):
    initial, final = _neighbours(s.initial), _neighbours(s.final)
    if not LITERAL:
        for i in initial:
            for f in final:
                fi, ff = float(i), float(f)
                if 10.0 <= fi <= 300.0 and 10.0 <= ff <= 300.0 and 0.5 <= ff / fi <= 2.0:
                    return i, f
    return initial[0], final[0]


def _phasor_texts(c, scale_text, frequency_text):
    scale, frequency = float(scale_text), float(frequency_text)
    full = scale * 5 / SQRT2
    ramp_limit = frequency * scale * 5 / (256 * SQRT2)

    def magnitude_ok(v):
        return 0 <= v <= 99999.999 and v <= full

    if c.magnitude >= 0:
        magnitude = two_decimals_within(c.magnitude, min(full, 99999.999), magnitude_ok)
    else:
        magnitude = two_decimals(c.magnitude, magnitude_ok)
    ramp = two_decimals_within(c.ramp, ramp_limit, lambda v: abs(v) <= ramp_limit)
    phase = two_decimals(c.phase, lambda v: -360.0 <= v <= 360.0)
    return [magnitude, ramp, phase]


def _memo_line(line):
    if LITERAL or upper(trim(line)) != "SET001":
        return line
    at = upper(line).find("SET001") + 3
    return line[:at] + " " + line[at:]     # would otherwise end the memo when read


def _state_header(s, n):
    initial, final = _frequency_texts(s)
    head = ["SET%.3d" % n, s.name, two_decimals(s.time_value, lambda v: _run_time_ok(v, s.time_unit)),
            s.time_unit, initial, final, _mask(s)]
    return head, initial


def save_new(test):
    out = ["$NEW", "TEST", test.description, str(len(test.states)), test.relay, "CHANNEL"]
    for i in range(1, 13):
        ch = test.channels[i]
        if ch.label != "":
            out += [str(i), ch.label, _scale_text(ch.scale), ch.unit]
    out.append("CONTACTS")
    for i in range(1, 11):
        if test.outputs[i] != "":
            out += [str(i), test.outputs[i]]
    out.append("INPUT")
    for i in range(1, 7):
        if test.inputs[i] != "":
            out += [str(i), test.inputs[i]]
    out.append("MEMO")
    out += [_memo_line(m) for m in test.memo if trim(m) != ""]
    for n, s in enumerate(test.states, 1):
        head, initial = _state_header(s, n)
        out += head + ["CHANNELVAL"]
        for i in range(1, 13):
            if test.channels[i].label != "" and i in s.channels:
                out += [str(i)] + _phasor_texts(s.channels[i], _scale_text(test.channels[i].scale), initial)
        out.append("FUNCTION")
        for i in range(1, 7):
            if test.inputs[i] != "" and i in s.inputs:
                x = s.inputs[i]
                out += [str(i), str(x.function), str(x.delay), x.unit, _TERMINATE[min(x.terminate, 2)]]
        out.append("STATE")
        out += [str(s.next[j]) for j in range(1, 9)]
    out.append("END")
    return ("\r\n".join(out) + "\r\n").encode("latin-1")


# What the older layout writes for a configured channel or labelled input that the state has no
# setting for (the layout cannot say "no setting"): the program writes them like unused ones.
OLD_MISSING_CHANNEL = ["0.0", "0.0", "0.0"]
OLD_MISSING_INPUT = ["0", "0", "MSEC", "F"]


def save_old(test):
    out = ["TEST", test.description, str(len(test.states)), test.relay]
    for i in range(1, 13):
        ch = test.channels[i]
        if ch.label != "":
            out += [ch.label, _scale_text(ch.scale), ch.unit]
        else:
            out += ["", "0.0", "A"]
    out += [test.outputs[i] for i in range(1, 11)]
    out += [test.inputs[i] for i in range(1, 7)]
    out.append("MEMO")
    memo = [_memo_line(m) for m in test.memo[:70]]
    out += memo + [""] * (70 - len(memo))
    for n, s in enumerate(test.states, 1):
        head, initial = _state_header(s, n)
        out += head
        for i in range(1, 13):
            if test.channels[i].label == "":
                out += ["0.0"] * 3
            elif i in s.channels:
                out += _phasor_texts(s.channels[i], _scale_text(test.channels[i].scale), initial)
            else:
                out += OLD_MISSING_CHANNEL
        for i in range(1, 7):
            if test.inputs[i] == "":
                out += ["0", "0", "MSEC", "F"]
            elif i in s.inputs:
                x = s.inputs[i]
                out += [str(x.function), str(x.delay), x.unit, _TERMINATE[min(x.terminate, 2)]]
            else:
                out += OLD_MISSING_INPUT
        out += [str(s.next[j]) for j in range(1, 9)]
    out.append("END")
    return ("\r\n".join(out) + "\r\n").encode("latin-1")


# ---------------------------------------------------------------------------------------------
# State list editing

APPEND, DELETE, MOVE, INSERT, COPY = 0, 1, 2, 3, 4


def edit_state_list(test, operation, frm, to):
    """Returns 0 or a status; renumbers next-state entries as the state editor's commands do."""
    states = test.states
    c = len(states)
    if operation in (APPEND, INSERT, COPY) and c >= 255:
        return 20003
    if operation in (DELETE, MOVE, COPY) and not 1 <= frm <= c:
        return 20065
    offset = [0] * 9
    if 1 <= frm <= c:
        for j in range(1, 9):
            offset[j] = states[frm - 1].next[j] - frm
    d = test.default_state()
    if operation == APPEND:
        last = states[c - 1] if c else None
        if last:
            last.next = [v if (j == 0 or v != 0) else c + 1 for j, v in enumerate(last.next)]
        states.append(d)
    elif operation == DELETE:
        del states[frm - 1]
    elif operation == MOVE:
        if to > c:
            to = c
        d = states[frm - 1].copy()
        del states[frm - 1]
        states.insert(to - 1, d)
    elif operation == INSERT:
        d.next = [0] + [to % 256] * 8
        states.insert(to - 1, d)
    elif operation == COPY:
        d = states[frm - 1].copy()
        last = states[c - 1]
        last.next = [v if (j == 0 or v != 0) else c + 1 for j, v in enumerate(last.next)]
        if c > to:
            states.insert(to - 1, d)
        else:
            states.append(d)
    n = len(states)
    for i in range(1, n + 1):
        s = states[i - 1]
        for j in range(1, 9):
            b = s.next[j]
            if b == 0:
                continue
            if operation == APPEND:
                if b >= to and n > to + 1:
                    b = (b + 1) % 256
            elif operation == DELETE:
                if b == frm:
                    b = 0
                elif b > frm:
                    b -= 1
            elif operation == MOVE:
                if i == to:
                    v = to + offset[j]
                    if 1 <= v <= n:
                        b = v
                elif b == frm:
                    b = to
                elif to > frm and frm < b <= to:
                    b -= 1
                elif to <= frm and to <= b < frm:
                    b += 1
            elif operation == INSERT:
                if b >= to:
                    b = (b + 1) % 256
            elif operation == COPY:
                if i == to:
                    if offset[j] >= 0:
                        b = (to + offset[j]) % 256
                elif b >= to and n > to + 1:
                    b = (b + 1) % 256
            if b > n:
                b = 0
            s.next[j] = b
    return 0


def check_next_states(test):
    n = len(test.states)
    return all(v <= n for s in test.states for v in s.next[1:])
