#!/usr/bin/env python3
"""Writes the per-chip ring-oscillator capture data and the definition files that go with it.

Run by hand from the source root when the data should change; its output is kept in the repository:
    python3 lib/device/rodata/gen_ro_data.py [output root]

Outputs (relative to the output root, the source root by default):
    lib/device/rodata/ROChip<Chip>.cpp          the constant record of each chip (literals, position tables)
    lib/platform/sim/models/RingOscillatorLayouts.cpp   the positions the simulated array decodes
    data/ro_config/pendrow_ros_instances.csv    the 16 ROS types
    data/ro_config/<chip>_ro_list.csv           the RO instance list of each chip

The data is our own: positions are spread evenly between the stated first and last entries, the filler
bits of every literal come from a seeded generator, and the literals keep these relations:
    reset pattern  = base pattern + one bit (P+2) beside every selector's fields
    second template = first template + one bit (P+3 of a selector) per measurement block
    R2 = R1 + one bit per block; R3 = R1 + two bits per block (+ one more on Tarsa21 to Tarsa23)
    control template: 1 at every enable bit; count template: the default in every count field
Selector fields (bits P+1..P-4) hold 0 in every pattern, except type 13 in the base pattern of Tarsa23 and
KZ200.
"""
import os
import random
import sys

TYPES = [
    (0, "inv_svt"), (1, "inv_lvt"), (2, "inv_ulvt"), (3, "nand2_svt"), (4, "nand2_lvt"), (5, "nor2_svt"),
    (6, "short_inv"), (7, "var_inv"), (8, "var_nand"), (9, "xor_svt"), (10, "xor_lvt"), (11, "mux_lvt"),
    (12, "dff_chain"), (13, "wire_m2"), (14, "wire_m4"), (15, "clkbuf"),
]

T21_STEP2 = ["2'h1", "11'h213", "8'h42", "17'h08413", "15'h2101", "24'h420213", "38'h1080880000",
             "47'h210110000003", "42'h10808800001", "52'h4202200000593", "76'h2081000002200000002"]
T21_SHORT = ["2'h1", "11'h213", "8'h47", "35'h2384C2613", "26'h11C78F1", "107'h238F0984C26131E130984C26213"]

CHIPS = [
    dict(chip="Tarsa21", cls="CTarsa21ROCaptureControl", list="tarsa21_ro_list.csv", kz=False,
         step2=T21_STEP2, short=T21_SHORT, longs=[200, 794, 465, 1135], sel_width=3906, selectors=(304, 3848, 8),
         first="base", base_type=0, route=1144, control=(1464, 66, 1410, 6), count=(1992, 66, 1931, 7),
         default=64, full_arm=True, capture=10239, restore=1186, counters=(302, 10157, 5),
         counter_head=[10157, 10121, 10089, 10057, 10019], r3_extra=True, seed=21),
    dict(chip="Tarsa22", cls="CTarsa22ROCaptureControl", list="tarsa22_ro_list.csv", kz=False,
         step2=[], short=T21_SHORT, longs=["159'h238F14263C6060115831E2063C6063C168C40743", 582, 348, 828],
         sel_width=2588, selectors=(201, 2548, 8), first="third", base_type=0, route=837,
         control=(976, 47, 940, 6), count=(1352, 46, 1309, 7), default=64, full_arm=True, capture=6758,
         restore=1186, counters=(199, 6694, 5), counter_head=[], r3_extra=True, seed=22),
    dict(chip="Tarsa23", cls="CTarsa23ROCaptureControl", list="tarsa23_ro_list.csv", kz=False,
         step2=[], short=["2'h1", "11'h213", "10'h11F", "55'h23E130984C2613", "107'h23E034E2FF83000AD47001627D5"],
         longs=[458, 264, 664], sel_width=2131, selectors=(170, 2094, 4), first="base", base_type=13,
         route=673, control=(767, 39, 715, 0), count=(1079, 39, 1020, 1), default=64, full_arm=True,
         capture=5650, restore=715, counters=(168, 5579, 1), counter_head=[], r3_extra=True, seed=23),
    dict(chip="Tarsa24", cls="CTarsa24ROCaptureControl", list="tarsa24_ro_list.csv", kz=False,
         step2=[], short=["2'h1", "13'h084C", "11'h23C", "59'h23C130130130130", "101'h08F0AE05FFFF002E02C0C6FF50"],
         longs=[717, 497, 937], sel_width=1781, selectors=(124, 1749, 11), first="base", base_type=0,
         route=937, control=(776, 44, 748, 7), count=(1128, 44, 1093, 8), default=16, full_arm=True,
         capture=4385, restore=0, counters=(124, 4329, 8), counter_head=[], r3_extra=False, seed=24),
    dict(chip="KZ200", cls="CKZ200ROCaptureControl", list="kz200_ro_list.csv", kz=True,
         step2=["6'h01"], short=["2'h1", "11'h213", "11'h23F", "65'h08FC26130984C2613",
                                 "148'h47E033067C67035E0860210AC36109888832B"],
         longs=[589, 348, 838], sel_width=5849, selectors=(529, 5815, 4), first="base", base_type=13,
         route=838, control=(1617, 49, 1587, 0), count=(2009, 49, 1972, 1), default=64, full_arm=False,
         capture=16958, restore=0, counters=(529, 16900, 1), counter_head=[], r3_extra=False, seed=200),
]


def spread(count, first, last, head=()):
    """count positions from first down to last, beginning with head, the rest evenly spaced."""
    head = list(head)
    if not head:
        head = [first]
    rest = count - len(head)
    start = head[-1]
    out = list(head)
    for i in range(1, rest + 1):
        out.append(start - round(i * (start - last) / rest))
    assert len(out) == count and out[0] == first and out[-1] == last
    return out


def literal(width, value):
    assert value < (1 << width)
    return "%d'h%0*x" % (width, (width + 3) // 4, value)


def noise(rng, width, reserved):
    value = 0
    for bit in range(width):
        if bit not in reserved and rng.random() < 0.25:
            value |= 1 << bit
    return value


def build(c):
    rng = random.Random(c["seed"])
    sel_count, sel_first, sel_last = c["selectors"]
    selectors = spread(sel_count, sel_first, sel_last)
    ctl_width, enables, en_first, en_last = c["control"]
    enable_bits = spread(enables, en_first, en_last)
    cnt_width, fields, cnt_first, cnt_last = c["count"]
    count_fields = spread(fields, cnt_first, cnt_last)
    ctr_count, ctr_first, ctr_last = c["counters"]
    counters = spread(ctr_count, ctr_first, ctr_last, c["counter_head"])
    blocks = enables

    # Selection patterns.
    reserved = set()
    for p in selectors:
        reserved.update(range(p - 4, p + 5))
    base = noise(rng, c["sel_width"], reserved)
    for p in selectors:
        base |= (c["base_type"] & 0xF) << (p - 4)
    reset = base
    for p in selectors:
        reset |= 1 << (p + 2)
    first = base
    if c["first"] == "third":
        for i in range(0, sel_count, 7):
            first ^= 1 << (selectors[i] + 4)
    second = first
    for b in range(blocks):
        second ^= 1 << (selectors[b * sel_count // blocks] + 3)

    # Route literals.
    r1 = noise(rng, c["route"], set())
    step = c["route"] // (blocks + 1)
    r2 = r1
    r3 = r1
    for b in range(blocks):
        r2 ^= 1 << (b * step)
        r3 ^= 1 << (b * step + 1)
        r3 ^= 1 << (b * step + 2)
    if c["r3_extra"]:
        r3 ^= 1 << (c["route"] - 1)

    # Control and count templates.
    control = noise(rng, ctl_width, set(enable_bits))
    for e in enable_bits:
        control |= 1 << e
    field_bits = set()
    for n in count_fields:
        field_bits.update(range(n, n + 8))
    count = noise(rng, cnt_width, field_bits)
    for n in count_fields:
        count |= c["default"] << n

    capture = 0  # the capture scan shifts zeros in
    restore = noise(rng, c["restore"], set()) if c["restore"] else 0

    longs = []
    for item in c["longs"]:
        longs.append(item if isinstance(item, str) else literal(item, noise(rng, item, set())))

    return dict(selectors=selectors, enable_bits=enable_bits, count_fields=count_fields, counters=counters,
                reset=literal(c["sel_width"], reset), base=literal(c["sel_width"], base),
                first=literal(c["sel_width"], first), second=literal(c["sel_width"], second),
                r1=literal(c["route"], r1), r2=literal(c["route"], r2), r3=literal(c["route"], r3),
                control=literal(ctl_width, control), count=literal(cnt_width, count),
                capture=literal(c["capture"], capture),
                restore=literal(c["restore"], restore) if c["restore"] else None,
                step4=c["short"] + longs)


def width_of(text):
    return int(text.split("'")[0])


def chunked(text, indent="    ", size=100):
    parts = [text[i:i + size] for i in range(0, len(text), size)]
    return "\n".join('%s"%s"' % (indent, p) for p in parts)


def numbers(values, per_line=12):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def scans(name, texts):
    if not texts:
        return ""
    rows = ",\n".join('    {%d, "%s"}' % (width_of(t), t) for t in texts)
    return "const ROScanLiteral %s[] = {\n%s\n};\n" % (name, rows)


def chip_source(c, d):
    out = ["// Generated by lib/device/rodata/gen_ro_data.py: the %s ring-oscillator capture data." % c["chip"],
           '#include "device/ROCaptureChipData.h"', "", "namespace {", ""]
    out.append(scans("kStep2", c["step2"]))
    out.append(scans("kStep4", d["step4"]))
    for key, name in (("reset", "kReset"), ("base", "kBase"), ("first", "kFirst"), ("second", "kSecond"),
                      ("r1", "kRoute1"), ("r2", "kRoute2"), ("r3", "kRoute3"), ("control", "kControl"),
                      ("count", "kCount"), ("capture", "kCapture")):
        out.append("const char %s[] =\n%s;\n" % (name, chunked(d[key])))
    if d["restore"]:
        out.append("const char kRestore[] =\n%s;\n" % chunked(d["restore"]))
    for key, name in (("selectors", "kSelectors"), ("enable_bits", "kEnableBits"),
                      ("count_fields", "kCountFields"), ("counters", "kCounters")):
        out.append("const std::uint32_t %s[] = {\n%s\n};\n" % (name, numbers(d[key])))
    out.append("} // namespace\n")
    step2 = "kStep2, %d" % len(c["step2"]) if c["step2"] else "nullptr, 0"
    restore = "%d, kRestore" % c["restore"] if c["restore"] else "0, nullptr"
    out.append(
        "extern const ROChipData kROChip%s = {\n"
        '    "%s", "%s", %s,\n'
        "    %s,\n"
        "    kStep4, %d,\n"
        "    %d, kReset, kBase, kFirst, kSecond, kSelectors, %d,\n"
        "    %d, kRoute1, kRoute2, kRoute3,\n"
        "    %d, kControl, kEnableBits, %d,\n"
        "    %d, kCount, kCountFields, %d,\n"
        "    %s,\n"
        "    %d, kCapture, %s,\n"
        "    kCounters, %d,\n"
        "};\n" % (c["chip"], c["cls"], c["list"], "true" if c["kz"] else "false", step2, len(d["step4"]),
                  c["sel_width"], len(d["selectors"]), c["route"], c["control"][0], len(d["enable_bits"]),
                  c["count"][0], len(d["count_fields"]), "true" if c["full_arm"] else "false", c["capture"],
                  restore, len(d["counters"])))
    return "\n".join(out)


def layouts_source(pairs):
    out = ["// Generated by lib/device/rodata/gen_ro_data.py: the bit positions a simulated ring-oscillator",
           "// array decodes, per chip kind.",
           '#include "platform/sim/models/RingOscillatorArray.h"', "", "namespace hvx::platform::sim {", "",
           "namespace {", ""]
    for c, d in pairs:
        for key, name in (("selectors", "Selectors"), ("enable_bits", "EnableBits"),
                          ("count_fields", "CountFields"), ("counters", "Counters")):
            out.append("const std::uint32_t k%s%s[] = {\n%s\n};\n" % (c["chip"], name, numbers(d[key])))
    out.append("const RingOscillatorLayout kLayouts[] = {")
    for c, d in pairs:
        n = c["chip"]
        out.append('    {"%s", %d, %d, %d, %d, k%sSelectors, %d, k%sEnableBits, %d, k%sCountFields, %d, '
                   "k%sCounters, %d, %s}," % (n.lower(), c["sel_width"], c["control"][0], c["count"][0],
                                              c["capture"], n, len(d["selectors"]), n, len(d["enable_bits"]), n,
                                              len(d["count_fields"]), n, len(d["counters"]),
                                              "false" if c["full_arm"] else "true"))
    out.append("};\n")
    out.append("} // namespace\n")
    out.append("const RingOscillatorLayout* ringOscillatorLayout(const std::string& kind)\n{\n"
               "    for (const auto& layout : kLayouts)\n        if (kind == layout.kind)\n"
               "            return &layout;\n    return nullptr;\n}\n")
    out.append("} // namespace hvx::platform::sim")
    return "\n".join(out) + "\n"


def type_file():
    lines = ["; ROS types of the pendrow ring-oscillator families: id, name"]
    lines += ["%d, %s" % t for t in TYPES]
    return "\n".join(lines) + "\n"


def instance_list(c, rng):
    count = c["counters"][0]
    # A few counters are spare: bit size 0 (unconnected) or 1 (a single-bit marker), never shown.
    spare0 = {count // 3, (2 * count) // 3}
    spare1 = {count // 5, count - 2}
    columns = max(1, int(count ** 0.5))
    lines = ["; %s RO instances: id, name, x, y, bit size (one line per counter, in chain order)" % c["chip"]]
    for k in range(count):
        block = k * c["control"][1] // count
        name = "%s_b%02d_r%03d" % (TYPES[k % 16][1].split("_")[0], block, k)
        x = 0.5 + (k % columns) * (20.0 / columns) + rng.random() * 0.2
        y = 0.5 + (k // columns) * (16.0 / columns) + rng.random() * 0.2
        bits = 0 if k in spare0 else 1 if k in spare1 else 29
        lines.append("%d, %s, %.3f, %.3f, %d" % (k, name, x, y, bits))
    return "\n".join(lines) + "\n"


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    pairs = [(c, build(c)) for c in CHIPS]
    for c, d in pairs:
        write(root, "lib/device/rodata/ROChip%s.cpp" % c["chip"], chip_source(c, d))
        write(root, "data/ro_config/%s" % c["list"], instance_list(c, random.Random(c["seed"] + 1000)))
    write(root, "lib/platform/sim/models/RingOscillatorLayouts.cpp", layouts_source(pairs))
    write(root, "data/ro_config/pendrow_ros_instances.csv", type_file())


if __name__ == "__main__":
    main()
