#!/usr/bin/env python3
"""Writes the eGateway waveform templates and the recorded result trace to resources/hl7/.

The sample runs are synthetic curves (a few heartbeats, one or two breaths) scaled into
the value range of each channel. Output is deterministic, so running the script again
reproduces the shipped files byte for byte:

    scripts/generate_egateway_templates.py            # rewrite the files
    scripts/generate_egateway_templates.py --check    # fail if a shipped file differs
"""

import math
import pathlib
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "hl7"

VT, FS = "\x0b", "\x1c"
SECONDS = 6
EUI = "00A03700271AB3D3"
PATIENT = "Galli^Chiara"

# code, sub-id, rate, resolution, unit, value range
CHANNELS = {
    "art": ("150032^MDC_PRESS_BLD_ART^MDC", "1.1.1.150032", 128, "1.000000", "266016^MDC_DIM_MMHG^MDC", 76, 121),
    "pleth": ("150452^MDC_PULS_OXIM_PLETH^MDC", "1.3.1.150452", 256, "1.000000", "262656^MDC_DIM_DIMLESS^MDC", 0, 90),
    "ecg": ("131330^MDC_ECG_ELEC_POTL_II^MDC", "1.7.6.131330", 256, "0.004902", "266418^MDC_DIM_MILLI_VOLT^MDC", -40, 208),
    "imped": ("151780^MDC_IMPED_TTHOR^MDC", "1.7.1.151780", 128, "1.000000", "262656^MDC_DIM_DIMLESS^MDC", -30, 56),
    "co2": ("151700^MDC_CONC_AWAY_CO2^MDC", "1.8.1.151700", 256, "1.000000", "266016^MDC_DIM_MMHG^MDC", 2, 38),
}


class Jitter:
    """A small linear congruential generator: recorded curves are never perfectly smooth."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return (self.state >> 16) % 3 - 1


def bump(u, centre, width):
    return math.exp(-(((u - centre) / width) ** 2))


def art_shape(u):
    return bump(u, 0.16, 0.08) + 0.35 * bump(u, 0.42, 0.07) + 0.25 * (1 - u)


def pleth_shape(u):
    return bump(u, 0.3, 0.11) + 0.3 * bump(u, 0.58, 0.08)


def ecg_value(u):
    # The monitor exports lead II with its baseline below zero.
    return (-22 + 12 * bump(u, 0.1, 0.025) - 10 * bump(u, 0.2, 0.008) + 232 * bump(u, 0.22, 0.009)
            - 20 * bump(u, 0.245, 0.01) + 35 * bump(u, 0.45, 0.05))


def imped_shape(u):
    return math.sin(2 * math.pi * u) + 0.25 * math.sin(4 * math.pi * u)


def co2_shape(u):
    if u < 0.45:
        return 0.0
    if u < 0.52:
        return (u - 0.45) / 0.07 * 0.9
    if u < 0.9:
        return 0.9 + (u - 0.52) / 0.38 * 0.1
    if u < 0.95:
        return (0.95 - u) / 0.05
    return 0.0


def samples(channel, heart_period, breath_period, seed):
    _, _, rate, _, _, low, high = CHANNELS[channel]
    jitter = Jitter(seed)
    count = SECONDS * rate
    offset = (seed % 7) / 10.0
    if channel == "ecg":
        values = [round(ecg_value(((i / rate + offset) % heart_period) / heart_period)) + jitter.next()
                  for i in range(count)]
        return [min(high, max(low, v)) for v in values]
    shape, period = {
        "art": (art_shape, heart_period),
        "pleth": (pleth_shape, heart_period),
        "imped": (imped_shape, breath_period),
        "co2": (co2_shape, breath_period),
    }[channel]
    raw = [shape(((i / rate + offset) % period) / period) for i in range(count)]
    lo, hi = min(raw), max(raw)
    values = [round(low + (r - lo) / (hi - lo) * (high - low)) + jitter.next() for r in raw]
    return [min(high, max(low, v)) for v in values]


def split_run(segment):
    """A long segment over two or three editor lines, each cut after a '^'."""
    pieces = 2 if len(segment) <= 3600 else 3
    lines, start = [], 0
    for i in range(1, pieces):
        cut = segment.index("^", len(segment) * i // pieces) + 1
        lines.append(segment[start:cut])
        start = cut
    lines.append(segment[start:])
    assert all(len(line) >= 610 for line in lines[:-1])
    return lines


def channel_block(first, channel, values, tail=""):
    code, sub, rate, resolution, unit, _, _ = CHANNELS[channel]
    run = f"OBX|{first}|NA|{code}|{sub}|" + "^".join(str(v) for v in values) + tail
    return split_run(run) + [
        f"OBX|{first + 1}|NM|0^MDC_ATTR_SAMP_RATE^MDC|{sub}.1|{rate}|264640^MDC_DIM_HZ^MDC",
        f"OBX|{first + 2}|NM|2327^MDC_ATTR_NU_MSMT_RES^MDC|{sub}.2|{resolution}|{unit}",
        f"OBX|{first + 3}|NM|262196^MDC_EVT_INOP^MDC|{sub}.3|32767",
    ]


def shift(stamp, seconds):
    """'20200604062743.0000-0700' minus seconds, same zone text."""
    import datetime

    moment = datetime.datetime.strptime(stamp[:14], "%Y%m%d%H%M%S") - datetime.timedelta(seconds=seconds)
    return moment.strftime("%Y%m%d%H%M%S") + stamp[14:]


WAVEFORMS = [
    # file, MSH-7, control id, event time, OBX 1 (sub-id, event, flags, device),
    # OBX 2 (parameter, value, unit, range), stem, priority, type, channels, heart period, breath period
    dict(file="egateway_wf_spo2.txt", msh="20200604152744.0000+0200", id=128, time="20200604062743.0000-0700",
         sub="1.3.1.150456.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="H~PM~SP~DEMO",
         device=f"21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="150456^MDC_PULS_OXIM_SAT_O2^MDC", value="98", unit="262688^MDC_DIM_PERCENT^MDC", range="90-92",
         stem="1.3.1.150456", priority="PM", type="SP", channels=["art", "pleth", "ecg"], heart=0.8, breath=3.5),
    dict(file="egateway_wf_art.txt", msh="20200518142355.0000+0200", id=505, time="20200518052353.0000-0700",
         sub="1.1.1.150037.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="H~PM~SP~DEMO",
         device="21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="150037^MDC_PRESS_BLD_ART_ABP_SYS^MDC", value="16.0", unit="265987^MDC_DIM_KILO_PASCAL^MDC",
         range="12.0-14.0", stem="1.1.1.150037", priority="PM", type="SP", channels=["art", "pleth", "ecg"],
         heart=0.75, breath=3.5, phase_sub="1.1.1.150037.3"),
    dict(file="egateway_wf_rr.txt", msh="20200605092731.0000+0200", id=374, time="20200605002731.0000-0700",
         sub="1.8.1.151594.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="H~PM~SP~DEMO",
         device="21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="151594^MDC_CO2_RESP_RATE^MDC", value="20", unit="264928^MDC_DIM_RESP_PER_MIN^MDC", range="8-12",
         stem="1.8.1.151594", priority="PM", type="SP", channels=["pleth", "ecg", "co2"], heart=0.85, breath=3.0),
    dict(file="egateway_wf_hr.txt", msh="20191211150614.0000+0100", id=1444, time="20191211150637.0000-0800",
         sub="1.7.4.147842.1", event="196674^MDC_EVT_LO_VAL_LT_LIM^MDC", flags="L~PM~SP~DEMO",
         device="000F140291029B50^Beneview^000F140291029B50^EUI-64",
         param="147842^MDC_ECG_HEART_RATE^MDC", value="60", unit="264864^MDC_DIM_BEAT_PER_MIN^MDC",
         range="80-120", stem="1.7.4.147842", priority="PM", type="SP", channels=["pleth", "imped", "ecg"],
         heart=1.0, breath=3.0, periodic=True),
    dict(file="egateway_wf_t1.txt", msh="20200605090928.0000+0200", id=307, time="20200605000928.0000-0700",
         sub="1.2.1.150344.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="N~PN~SA~DEMO",
         device="21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="150344^MDC_TEMP^MDC", value="98.6", unit="266560^MDC_DIM_FAHR^MDC", range="85.5-101.5",
         stem="1.2.1.150344", priority="PN", type="SA", channels=["pleth", "imped", "ecg"], heart=0.8, breath=3.5,
         obr_tail="||||||||||||||||||||||^304&MINDRAY_EGATEWAY&00A03700271AB3D3&EUI-64"),
    dict(file="egateway_wf_etco2.txt", msh="20200605092656.0000+0200", id=371, time="20200605002656.0000-0700",
         sub="1.8.1.151708.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="H~PM~SP~DEMO",
         device="21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="151708^MDC_CONC_AWAY_CO2_ET^MDC", value="38", unit="266016^MDC_DIM_MMHG^MDC", range="25-36",
         stem="1.8.1.151708", priority="PM", type="SP", channels=["pleth", "ecg", "co2"], heart=0.8, breath=4.0),
    dict(file="egateway_wf_nibp.txt", msh="20200605092752.0000+0200", id=377, time="20200605002751.0000-0700",
         sub="1.1.9.150021.1", event="196652^MDC_EVT_HI_VAL_GT_LIM^MDC", flags="H~PM~SP~DEMO",
         device="21EFC1029AB10100^T1_Dock^21EFC1029AB10100^EUI-64",
         param="150021^MDC_PRESS_BLD_NONINV_SYS^MDC", value="16.0", unit="265987^MDC_DIM_KILO_PASCAL^MDC",
         range="12.0-13.3", stem="1.1.9.150021", priority="PM", type="SP", channels=["pleth", "imped", "ecg"],
         heart=0.7, breath=3.2),
]

PERIODIC = [
    ("150037^MDC_PRESS_BLD_ART_ABP_SYS^MDC", "1.1.1.150037", 120, "266016^MDC_DIM_MMHG^MDC"),
    ("150039^MDC_PRESS_BLD_ART_ABP_MEAN^MDC", "1.1.1.150039", 90, "266016^MDC_DIM_MMHG^MDC"),
    ("150038^MDC_PRESS_BLD_ART_ABP_DIA^MDC", "1.1.1.150038", 75, "266016^MDC_DIM_MMHG^MDC"),
    ("150045^MDC_PRESS_BLD_ART_PULM_SYS^MDC", "1.1.1.150045", 25, "266016^MDC_DIM_MMHG^MDC"),
    ("150047^MDC_PRESS_BLD_ART_PULM_MEAN^MDC", "1.1.1.150047", 14, "266016^MDC_DIM_MMHG^MDC"),
    ("150046^MDC_PRESS_BLD_ART_PULM_DIA^MDC", "1.1.1.150046", 9, "266016^MDC_DIM_MMHG^MDC"),
    ("150456^MDC_PULS_OXIM_SAT_O2^MDC", "1.3.1.150456", 98, "262688^MDC_DIM_PERCENT^MDC"),
    ("149530^MDC_PULS_OXIM_PULS_RATE^MDC", "1.3.1.149530", 60, "264864^MDC_DIM_BEAT_PER_MIN^MDC"),
    ("151578^MDC_TTHOR_RESP_RATE^MDC", "1.7.1.151578", 20, "264928^MDC_DIM_RESP_PER_MIN^MDC"),
    ("147842^MDC_ECG_HEART_RATE^MDC", "1.7.4.147842", 60, "264864^MDC_DIM_BEAT_PER_MIN^MDC"),
    ("151594^MDC_CO2_RESP_RATE^MDC", "1.8.1.151594", 20, "264928^MDC_DIM_RESP_PER_MIN^MDC"),
]


def waveform(w):
    cid, time = w["id"], w["time"]
    filler = f"{cid}^MINDRAY_EGATEWAY^{EUI}^EUI-64"
    stem = w["stem"]
    lines = [
        f"MSH|^~\\&|MINDRAY_EGATEWAY^{EUI}^EUI-64|MINDRAY|||{w['msh']}||ORU^R40^ORU_R40|{cid}|P|2.6|||AL|NE||"
        "UNICODE UTF-8|||IHE_PCD_ACM_001^IHE PCD^1.3.6.1.4.1.19376.1.6.1.4.1^ISO",
        f"PID|||444^^^Hospital^PI||{PATIENT}^^^^^L",
        "PV1||I|$DEPARTMENT$^$ROOM$^$BED$",
        f"OBR|1||{filler}|196616^MDC_EVT_ALARM^MDC|||{time}" + w.get("obr_tail", ""),
        f"OBX|1|CWE|196616^MDC_EVT_ALARM^MDC|{w['sub']}|{w['event']}|||{w['flags']}|||R|||{time}||||{w['device']}",
        f"OBX|2|NM|{w['param']}|{stem}.2|{w['value']}|{w['unit']}|{w['range']}|DEMO|||R|||{time}",
        f"OBX|3|ST|68481^MDC_ATTR_EVENT_PHASE^MDC|{w['phase_sub']}|$ALARMSTATE$||||||R" if "phase_sub" in w
        else "OBX|3|ST|68481^MDC_ATTR_EVENT_PHASE^MDC|1.7.4.147842.3|$ALARMSTATE$|||||||R",
        "OBX|4|ST|68482^MDC_ATTR_ALARM_STATE^MDC|1.7.4.147842.4|$ALARMMODE$||||||R",
        "OBX|5|ST|68483^MDC_ATTR_ALARM_INACTIVATION_STATE^MDC|1.0.0.$SOUND$.5|||||||R",
        f"OBX|6|ST|68484^MDC_ATTR_ALARM_PRIORITY^MDC|{stem}.6|{w['priority']}||||||R",
        f"OBX|7|ST|68485^MDC_ATTR_ALERT_TYPE^MDC|{stem}.7|{w['type']}||||||R",
        f"OBR|2||{filler}|BOUNDED WAVEFORM|||{shift(time, SECONDS)}|{time}",
    ]
    for i, channel in enumerate(w["channels"]):
        lines += channel_block(1 + 4 * i, channel, samples(channel, w["heart"], w["breath"], cid + i))
    if w.get("periodic"):
        lines.append(f"OBR|3||{filler}|182777000^monitoring of patient^SCT|||{time}")
        for k, (code, sub, value, unit) in enumerate(PERIODIC, start=1):
            lines.append(f"OBX|{k}|NM|{code}|{sub}|{value}|{unit}||DEMO|||R|||{time}")
    return lines


def testing():
    filler = "816^MINDRAY_EGATEWAY^00A0370027BCCB13^EUI-64"
    time = "20200928012815.0000-0700"
    invalid = lambda count: "^".join(["32767"] * count)
    return (
        [
            "MSH|^~\\&|MINDRAY_EGATEWAY^00A0370027BCCB13^EUI-64|MINDRAY|||20200928104004.0000+0200||ORU^R40^ORU_R40|"
            "816|P|2.6|||AL|NE||UNICODE UTF-8|||IHE_PCD_ACM_001^IHE PCD^1.3.6.1.4.1.19376.1.6.1.4.1^ISO",
            "PID|||99876542^^^Hospital^PI||Marchetti^Elena^^^^^L||19200903|F",
            "PV1||I|ITS^^2^Hospital Mars^^^^^24-E9-63-82-01-00^TDST1",
            f"OBR|1||{filler}|196616^MDC_EVT_ALARM^MDC|||{time}",
            "OBX|1|CWE|196616^MDC_EVT_ALARM^MDC|1.7.4.147842.1|196674^MDC_EVT_LO_VAL_LT_LIM^MDC|||L~PM~SP|||R|||"
            f"{time}||||24E963029A820100^T1_Dock^24E963029A820100^EUI-64",
            "OBX|2|NM|147842^MDC_ECG_HEART_RATE^MDC|1.7.4.147842.2|60|264864^MDC_DIM_BEAT_PER_MIN^MDC|100-200||||R|||"
            f"{time}",
            "OBX|3|ST|68481^MDC_ATTR_EVENT_PHASE^MDC|1.7.4.147842.3|$ALARMSTATE$||||||R",
            "OBX|4|ST|68482^MDC_ATTR_ALARM_STATE^MDC|1.7.4.147842.4|active||||||R",
            "OBX|5|ST|68483^MDC_ATTR_ALARM_INACTIVATION_STATE^MDC|1.7.4.147842.5|||||||R",
            "OBX|6|ST|68484^MDC_ATTR_ALARM_PRIORITY^MDC|1.7.4.147842.6|PM||||||R",
            "OBX|7|ST|68485^MDC_ATTR_ALERT_TYPE^MDC|1.7.4.147842.7|SP||||||R",
            f"OBR|2||{filler}|BOUNDED WAVEFORM|||20200928012809.0000-0700|{time}",
        ]
        + split_run(f"OBX|1|NA|151780^MDC_IMPED_TTHOR^MDC|1.7.1.151780|{invalid(768)}|||||R")
        + [
            "OBX|2|NM|0^MDC_ATTR_SAMP_RATE^MDC|1.7.1.151780.1|128|264640^MDC_DIM_HZ^MDC|||||R",
            "OBX|3|NM|2381^MDC_ATTR_NU_MSMT_RES^MDC|1.7.1.151780.2|1.000000|262656^MDC_DIM_DIMLESS^MDC|||||R",
            "OBX|4|NM|262196^MDC_EVT_INOP^MDC|1.7.1.151780.3|32767||||||R",
        ]
        + split_run(f"OBX|5|NA|131330^MDC_ECG_ELEC_POTL_II^MDC|1.7.6.131330|{invalid(1536)}|||||R")
        + [
            "OBX|6|NM|0^MDC_ATTR_SAMP_RATE^MDC|1.7.6.131330.1|256|264640^MDC_DIM_HZ^MDC|||||R",
            "OBX|7|NM|2381^MDC_ATTR_NU_MSMT_RES^MDC|1.7.6.131330.2|0.019608|266418^MDC_DIM_MILLI_VOLT^MDC|||||R",
            "OBX|8|NM|262196^MDC_EVT_INOP^MDC|1.7.6.131330.3|32767||||||R",
            f"OBR|3||{filler}|182777000^monitoring of patient^SCT|||{time}",
            f"OBX|1|NM|151578^MDC_TTHOR_RESP_RATE^MDC|1.7.1.151578|20|264928^MDC_DIM_RESP_PER_MIN^MDC|||||R|||{time}",
            f"OBX|2|NM|147842^MDC_ECG_HEART_RATE^MDC|1.7.4.147842|60|264864^MDC_DIM_BEAT_PER_MIN^MDC|||||R|||{time}",
            f"OBX|3|NM|188740^MDC_LEN_BODY_ACTUAL^MDC|1.10.1.188740|197.0|263441^MDC_DIM_CENTI_M^MDC|||||R|||{time}",
        ]
    )


TRACE_IDS = [63075, 63105, 63138, 63175, 63203, 63234, 63271, 63302, 63330, 63368]


def trace():
    lines = []
    start = 7 * 3600 + 55 * 60 + 3
    for i, cid in enumerate(TRACE_IDS):
        second = start + 30 * i
        clock = f"{second // 3600:02d}.{second // 60 % 60:02d}.{second % 60:02d}"
        stamp = f"20191015{second // 3600:02d}{second // 60 % 60:02d}{second % 60:02d}.0000+0200"
        filler = f"{cid}^MINDRAY_EGATEWAY^00A0370027B56FCB^EUI-64"
        bpm = 72 + (i * 3) % 11
        lines += [
            f"{clock}.{917 + i * 4:03d}: RX:{VT}",
            "MSH|^~\\&|MINDRAY_EGATEWAY^00A0370027B56FCB^EUI-64|MINDRAY|||" + stamp + "||ORU^R01^ORU_R01|"
            f"{cid}|P|2.6|||AL|NE||UNICODE UTF-8|||IHE_PCD_001^IHE PCD^1.3.6.1.4.1.19376.1.6.1.1.1^ISO",
            "PID|||7741^^^Hospital^PI||Ferrara^Paolo^^^^^L||19540321|M||unknownrace",
            "PV1||I|CARDIOC^^765",
            f"OBR|1|{filler}|{filler}|182777000^monitoring of patient^SCT|||{stamp}",
            f"OBX|1|NM|148066^MDC_ECG_V_P_C_RATE^MDC|1.7.2.148066|{i % 3}|264864^MDC_DIM_BEAT_PER_MIN^MDC|||||R|||{stamp}",
            f"OBX|2|NM|108^MNDRY_ECG_PAUSE_RATE^99MNDRY|1.7.2.108|0|264864^MDC_DIM_BEAT_PER_MIN^MDC|||||R|||{stamp}",
            f"OBX|3|NM|147842^MDC_ECG_HEART_RATE^MDC|1.7.4.147842|{bpm}|264864^MDC_DIM_BEAT_PER_MIN^MDC|||||R|||{stamp}",
            FS,
            f"{clock}.{931 + i * 4:03d}: TX:{VT}",
            f"MSH|^~\\&|VANTRIX||MINDRAY_EGATEWAY||{stamp}||ACK^R01|{cid}|P|2.6",
            f"MSA|AA|{cid}",
            FS,
        ]
        if i < len(TRACE_IDS) - 1:
            lines.append("")
    return lines


def files():
    out = {w["file"]: waveform(w) for w in WAVEFORMS}
    out["egateway_wf_testing.txt"] = testing()
    out["egateway_trace.txt"] = trace()
    return {name: "\n".join(lines) + "\n" for name, lines in out.items()}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, text in files().items():
        path = OUT / name
        if check:
            if not path.exists() or path.read_bytes() != text.encode("ascii"):
                stale.append(name)
        else:
            path.write_bytes(text.encode("ascii"))
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
