"""Random test files for the cross-check: valid tests in both layouts, with values at the edges of
their ranges and odd but legal spellings, and malformed variants of them."""

import math
import random

import rta_reference as ref

SQRT2 = math.sqrt(2.0)


def read_uut_types(path):
    """Relay names and the channel lists of their types, from a delivered database."""
    with open(path, "rb") as f:
        lines = [l.rstrip("\r") for l in f.read().decode("latin-1").split("\n")]
    upper = [l.strip().upper() for l in lines]
    u, t = upper.index("UUT"), upper.index("TYPE")
    types = {}
    p = t + 1
    while upper[p] != "END":
        channels = []
        for k in range(1, 13):
            label, scale, unit = [x.strip() for x in lines[p + k].split(",")]
            channels.append((label, float(scale), unit))
        types.setdefault(int(lines[p]), channels)
        p += 13
    relays = []
    for line in lines[u + 1:t]:
        name, number = [x.strip() for x in line.split(",")]
        relays.append((name, types.get(int(number))))
    return relays


ODD_TEXTS = ["", "  leading blanks", "trailing blanks   ", "caf\xe9 \xb0C \xb5s", "a,b,c", "$NEW", "TEST",
             "end", "SET002", "CHANNEL", "x" * 40, "\ttab inside\tname", "50% & <tags>", "-1", "0",
             "lone\rCR", "ends in CR\r", "nul\x00byte", "esc\x1b[1m", "\x7fdel"]


def odd_text(rng):
    if rng.random() < 0.5:
        return rng.choice(ODD_TEXTS)
    return "".join(rng.choice("abcXYZ 019-_.,;:/\\\xe4\xf6\xfc") for _ in range(rng.randint(1, 30)))


def float_text(rng, x, decimals=2):
    """A spelling of x that the number rules accept."""
    style = rng.random()
    if style < 0.6:
        text = "%.*f" % (decimals, x)
    elif style < 0.7:
        text = "%.3f" % x
    elif style < 0.78:
        text = "%.6e" % x
    elif style < 0.84:
        text = ("+" if x >= 0 else "") + "%.2f" % x
    elif style < 0.9 and x == int(x):
        text = "%d" % x
    else:
        text = repr(float("%.4f" % x))
        if "e" in text or "inf" in text or "." not in text:
            text = "%.4f" % x
    if rng.random() < 0.1:
        text = rng.choice([" ", "  ", "\t"]) + text + rng.choice(["", " ", "\t "])
    return text


def int_text(rng, v):
    style = rng.random()
    if style < 0.8 or v < 0:
        text = str(v)
    elif style < 0.88:
        text = "$%X" % v
    elif style < 0.92:
        text = "+%d" % v
    elif style < 0.96:
        text = "0x%x" % v
    else:
        text = "00%d" % v
    if rng.random() < 0.05:
        text = " " + text + " "
    return text


def keyword_text(rng, word):
    r = rng.random()
    if r < 0.85:
        return word
    if r < 0.95:
        return word.lower()
    return " " + word.capitalize() + " "


def edge_pick(rng, low, high, edges):
    if rng.random() < 0.35:
        return rng.choice(edges)
    return rng.uniform(low, high)


RUN_TIME = {"MSEC": (0.5, 209999999.0, [0.5, 0.495, 0.50, 1.0, 209999999.0, 210000000.0, 123.45]),
            "SEC": (0.01, 210000.0, [0.01, 0.0095, 210000.0, 210000.01 - 0.005, 1.5]),
            "MIN": (0.01, 3500.0, [0.01, 3500.0, 3500.004, 2.25]),
            "CYC": (0.05, 12600000.0, [0.05, 0.049999, 12600000.0, 60.0, 0.5])}


class TestPlan:
    """A random test before it is spelled out as lines."""


def random_plan(rng, relays, max_states=8):
    sp = TestPlan()
    name, channels = rng.choice([r for r in relays if r[1] is not None] + relays[-1:])
    channels = list(channels) if channels else [("", 0.0, "X")] * 12
    sp.relay = name
    if rng.random() < 0.3:
        sp.relay = "".join(c.lower() if rng.random() < 0.5 else c for c in name)
    if rng.random() < 0.2:
        sp.relay = " " + sp.relay + "  "
    sp.channels = []
    for label, scale, unit in channels:
        if rng.random() < 0.15:
            label = rng.choice(["", "IP", "IA", "VN", "A very long channel label here", "  Ix  "])
        if label and rng.random() < 0.3:
            scale = edge_pick(rng, 1.0, 999999.99, [1.0, 1.005, 999999.99, 999999.994, 10.0, 3.333])
        if label and rng.random() < 0.15:
            unit = rng.choice(["A", "KA", "V", "KV", "a", "kv", " V "])
        if not label:
            scale, unit = 0.0, "A"
        sp.channels.append((label, scale, unit))
    sp.outputs = [odd_text(rng)[:16] if rng.random() < 0.3 else ("OUT%d" % (i + 1) if rng.random() < 0.6 else "")
                  for i in range(10)]
    sp.inputs = [odd_text(rng)[:16] if rng.random() < 0.3 else ("IN%d" % (i + 1) if rng.random() < 0.7 else "")
                 for i in range(6)]
    sp.description = odd_text(rng)
    nmemo = rng.choice([0, 0, 1, 2, 3, 5, 71, 75]) if rng.random() < 0.9 else 0
    sp.memo = [odd_text(rng) if rng.random() < 0.8 else rng.choice(["", "   "]) for _ in range(nmemo)]
    if rng.random() < 0.05:
        sp.memo.insert(rng.randint(0, len(sp.memo)), rng.choice(["SET001", " set001", "Set001  "]))
    count = rng.randint(1, max_states)
    sp.states = [random_state(rng, sp, count) for _ in range(count)]
    return sp


def scale_of(sp, i):
    label, scale, unit = sp.channels[i]
    return float("%.2f" % scale) if ref.trim(label) else 0.0


def random_state(rng, sp, count):
    st = {}
    st["name"] = odd_text(rng) if rng.random() < 0.7 else ""
    unit = rng.choice(list(RUN_TIME))
    low, high, edges = RUN_TIME[unit]
    value = edge_pick(rng, low, high, edges)
    st["time"] = (float_text(rng, value, rng.choice([2, 2, 3])), rng.choice([unit, unit.lower(), " " + unit]))
    initial = edge_pick(rng, 10.0, 300.0, [10.0, 300.0, 60.0, 50.0, 59.995, 10.004])
    initial = float("%.2f" % initial)
    r = rng.random()
    if r < 0.5:
        final = initial
        final_text = float_text(rng, final)
    elif r < 0.6:
        final, final_text = initial, ""
    elif r < 0.65:
        final, final_text = initial, "0"
    else:
        low, high = max(10.0, initial / 2), min(300.0, initial * 2)
        final = float("%.2f" % edge_pick(rng, low, high, [low, high]))
        final = min(max(final, low), high)
        if not 0.5 <= final / initial <= 2.0:
            final = initial
        final_text = float_text(rng, final)
    st["freq"] = (float_text(rng, initial), final_text)
    mask = rng.randint(0, 1023) if rng.random() < 0.8 else rng.choice([0, 1023, 1, 512])
    st["outputs"] = rng.choice(["%.3X" % mask, "%X" % mask, "%.3x" % mask, "%05X" % mask])
    st["channels"] = []
    for i in range(12):
        s = scale_of(sp, i)
        if s == 0 or rng.random() < 0.1:
            continue
        full = min(99999.999, s * 5 / SQRT2)
        mag = edge_pick(rng, 0, full, [0.0, full, math.floor(full * 100) / 100, full * 0.999, 1.0])
        ramp_limit = initial * s * 5 / (256 * SQRT2)
        ramp = edge_pick(rng, -ramp_limit, ramp_limit, [0.0, 0.0, ramp_limit, -ramp_limit,
                                                         math.floor(ramp_limit * 100) / 100])
        phase = edge_pick(rng, -360, 360, [-360.0, 360.0, 0.0, -120.0, 120.0, -0.001, 359.999])
        if rng.random() < 0.03:
            mag_text = repr(mag)     # the full precision of the limit itself
        else:
            mag_text = float_text(rng, math.floor(mag * 1000) / 1000, rng.choice([2, 3]))
        if ref.read_float(mag_text) is not None and ref.read_float(mag_text) > full:
            mag_text = "%.2f" % (math.floor(full * 100) / 100)
        ramp_text = float_text(rng, math.trunc(ramp * 100) / 100)
        st["channels"].append((i + 1, mag_text, ramp_text, float_text(rng, phase, rng.choice([2, 3]))))
    rng.shuffle(st["channels"]) if rng.random() < 0.1 else None
    st["inputs"] = []
    for i in range(6):
        if ref.trim(sp.inputs[i]) == "" or rng.random() < 0.1:
            continue
        st["inputs"].append((i + 1, rng.choice(["0", "1", "2", " 1"]),
                             int_text(rng, rng.choice([0, 255, rng.randint(0, 255)])),
                             rng.choice(["SEC", "MSEC", "MIN", "CYC", "msec", "cyc"]),
                             rng.choice(["F", "C", "O", "c", "o"])))
    nxt = []
    for _ in range(8):
        r = rng.random()
        if r < 0.3:
            nxt.append(0)
        elif r < 0.95:
            nxt.append(rng.randint(1, count))
        else:
            nxt.append(rng.randint(count, 255))
    st["next"] = nxt
    return st


def spell(rng, sp, layout):
    """The lines of a test file for sp in the given layout."""
    out = []
    if rng.random() < 0.1:
        out += rng.choice([[""], ["garbage before the start"], [" $NEW", "  "]])
    if layout == "new":
        out += [rng.choice(["$NEW", "$NEW", "$new"]), rng.choice(["TEST", "test", "anything"]),
                sp.description, str(len(sp.states)), sp.relay, keyword_text(rng, "CHANNEL")]
        for i, (label, scale, unit) in enumerate(sp.channels):
            if ref.trim(label):
                out += [int_text(rng, i + 1), label, float_text(rng, scale), unit]
        if rng.random() < 0.05:
            out += ["3", "", "not a number", "??"]   # an empty label leaves the channel unused
        out.append(keyword_text(rng, "CONTACTS"))
        for i, label in enumerate(sp.outputs):
            if label or rng.random() < 0.05:
                out += [int_text(rng, i + 1), label]
        out.append(keyword_text(rng, "INPUT"))
        for i, label in enumerate(sp.inputs):
            if label or rng.random() < 0.05:
                out += [int_text(rng, i + 1), label]
        out.append(keyword_text(rng, "MEMO"))
        out += sp.memo
        for n, st in enumerate(sp.states, 1):
            out.append("SET%.3d" % n if n > 1 or rng.random() < 0.9 else " set001 ")
            out += [st["name"], st["time"][0], st["time"][1], st["freq"][0], st["freq"][1], st["outputs"],
                    keyword_text(rng, "CHANNELVAL")]
            for ch in st["channels"]:
                out += [int_text(rng, ch[0]), ch[1], ch[2], ch[3]]
            out.append(keyword_text(rng, "FUNCTION"))
            for inp in st["inputs"]:
                out += [int_text(rng, inp[0])] + list(inp[1:])
            out.append(keyword_text(rng, "STATE"))
            out += [int_text(rng, v) for v in st["next"]]
        out.append(keyword_text(rng, "END"))
    else:
        out += [rng.choice(["TEST", "test"]), sp.description, str(len(sp.states)), sp.relay]
        for label, scale, unit in sp.channels:
            if ref.trim(label):
                out += [label, float_text(rng, scale), unit]
            else:
                out += ["", "0.0", "A"]
        out += sp.outputs + sp.inputs + ["MEMO"]
        memo = sp.memo[:70]
        out += memo + [""] * (70 - len(memo))
        for n, st in enumerate(sp.states, 1):
            out += ["SET%.3d" % n, st["name"], st["time"][0], st["time"][1], st["freq"][0], st["freq"][1],
                    st["outputs"]]
            given = {c[0]: c[1:] for c in st["channels"]}
            for i in range(1, 13):
                out += list(given.get(i, ("0.00", "0.00", "0.00")))
            given = {x[0]: x[1:] for x in st["inputs"]}
            for i in range(1, 7):
                out += list(given.get(i, ("0", "0", "MSEC", "F")))
            out += [int_text(rng, v) for v in st["next"]]
        out.append("END")
    return out


def encode(rng, lines):
    eol = "\r\n" if rng.random() < 0.85 else "\n"
    text = eol.join(lines)
    if rng.random() < 0.95:
        text += eol
    return text.encode("latin-1")


BAD_VALUES = ["", "abc", "1,5", "1.2.3", "--1", "0x1p3", ".5", "5.", "1e400", "nan", "inf", "-1", "256",
              "300.01", "9.99", "360.01", "-360.01", "HOUR", "cycles", "X", "G", "400", "1024", "-0.001",
              "2147483648", "$FFFFFFFF", "99999.9999", "0.49", "12600000.01", "7", "13", "0", "1e2", "-1"]


def respell(rng, text):
    """Another spelling of a number text, legal or not: the number rules decide."""
    t = text.strip()
    forms = [" " + t, t + "\t", "+" + t, t + "e0", t + "E+00", "0" + t, t.replace(".", ","),
             t.lstrip("0") or "0", t + ".", t.split(".")[0] + ".", "." + t.split(".")[-1], t + " x",
             "\x00" + t, t.replace("0", "O"), "1" + t, "-" + t, "--" + t, t + "e", "0x" + t, "$" + t,
             "\u0661".encode("utf-8").decode("latin-1"), "1_0", "%s%s" % (t, t)]
    v = ref.read_integer(t)
    if v is not None and v >= 0:
        forms += ["$%X" % v, "$%x" % v, "x%X" % v, "X%X" % v, "0x%X" % v, "0X%X" % v, "-$%X" % v, "+$%X" % v,
                  "%d.0" % v, "%de0" % v]
    return rng.choice(forms)


def malformed(rng, data):
    """A variant of a valid file: cut short or with one line replaced by a bad or boundary value."""
    lines = ref.split_lines(data)
    r = rng.random()
    if r < 0.3 and len(lines) > 2:
        numeric = [i for i, l in enumerate(lines) if ref.read_float(l) is not None or ref.read_integer(l) is not None]
        for _ in range(rng.randint(1, 3)):
            if numeric:
                i = rng.choice(numeric)
                lines[i] = respell(rng, lines[i])
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")
    if r < 0.4 and len(lines) > 2:
        i = rng.randint(0, len(lines) - 1)
        how = rng.randrange(3)
        if how == 0:
            lines.insert(i, "")
        elif how == 1:
            del lines[i]
        else:
            lines.insert(i, lines[i])
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")
    r = rng.random()
    if r < 0.3:
        cut = rng.randint(0, len(lines) - 1)
        text = "\r\n".join(lines[:cut])
        if cut and rng.random() < 0.7:
            text += "\r\n"
        if rng.random() < 0.2 and cut < len(lines):
            text += lines[cut][:max(0, len(lines[cut]) - 1)]
        return text.encode("latin-1")
    if r < 0.35:
        return b""
    n = rng.randint(0, len(lines) - 1)
    lines[n] = rng.choice(BAD_VALUES)
    if rng.random() < 0.2:
        m = rng.randint(0, len(lines) - 1)
        lines[m] = rng.choice(BAD_VALUES)
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def bad_uut(rng, path):
    """A relay database with one fault from the database rules (or none)."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").replace("\r\n", "\n").split("\n")
    if lines[-1] == "":
        lines.pop()
    upper = [l.strip().upper() for l in lines]
    t = upper.index("TYPE")
    choice = rng.randrange(9)
    if choice == 0:
        lines = [l for l in lines if l.strip().upper() != "TYPE"]
    elif choice == 1:
        lines = [l for l in lines if l.strip().upper() != "UUT"]
    elif choice == 2:
        lines[t + 1] = "x7"
    elif choice == 3:
        lines[t + 1 + rng.randint(1, 12)] = "IA,20.00"
    elif choice == 4:
        lines[t + 1 + rng.randint(1, 12)] = "IA,twenty,A"
    elif choice == 5:
        lines.insert(1, "KOV-NEW")
    elif choice == 6:
        lines.insert(1, "KOV-NEW ,77")
    elif choice == 7:
        lines = lines[:-1]
    else:
        lines.insert(1, "other ,77")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")
