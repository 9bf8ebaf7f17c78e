#!/usr/bin/env python3
"""Writes the NK pager gateway templates to resources/paging/.

Each file holds the stored lines of one template. The alarm pictures are PNG files made
here: 1 bit per pixel, a black and white palette, a waveform strip drawn with integer
arithmetic only, Base64 in lines of at most 1024 characters. Output is deterministic, so
running the script again reproduces the shipped files byte for byte:

    scripts/generate_pager_templates.py            # rewrite the files
    scripts/generate_pager_templates.py --check    # fail if a shipped file differs
"""

import base64
import pathlib
import struct
import sys
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "paging"

# The pager service namespace and the gateway the captured header blocks were sent to.
SERVICE = "http://nkgsps.tessaly.example/nkgsps/2009/1.0"
GATEWAY = "192.168.10.20"

SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
XML_DECL = '<?xml version="1.0" encoding="utf-8"?>'
IMAGE_LINE = 1024


# ---- pictures -------------------------------------------------------------------------------

# One heartbeat of a lead-II trace as (x, height) corners, height 0 on the baseline.
BEAT = [(0, 0), (12, 0), (18, 6), (24, 0), (34, 0), (37, -5), (42, 48), (47, -12), (51, 0),
        (64, 0), (76, 10), (88, 0), (100, 0)]


def trace_height(x, period, scale):
    """The trace's height at column x, a beat every period columns, scaled by scale/100."""
    u = (x % period) * 100 // period
    for (x0, y0), (x1, y1) in zip(BEAT, BEAT[1:]):
        if x0 <= u <= x1:
            y = y0 + (y1 - y0) * (u - x0) // (x1 - x0)
            return y * scale // 100
    return 0


def waveform(width, height, period, scale):
    """Rows of pixels, True for black: a trace with a border, on white."""
    black = [[False] * width for _ in range(height)]
    base = height * 2 // 3
    previous = base - trace_height(0, period, scale)
    for x in range(width):
        y = base - trace_height(x, period, scale)
        low, high = sorted((previous, y))
        for row in range(max(0, low - 1), min(height, high + 2)):
            black[row][x] = True
        previous = y
    for x in range(width):
        black[0][x] = black[height - 1][x] = True
    for row in black:
        row[0] = row[width - 1] = True
    return black


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(black):
    """A 1-bit palette PNG: index 0 black, index 1 white."""
    height, width = len(black), len(black[0])
    raw = bytearray()
    for row in black:
        raw.append(0)
        for start in range(0, width, 8):
            byte = 0
            for bit in range(8):
                x = start + bit
                white = x < width and not row[x]
                byte |= (1 if white else 0) << (7 - bit)
            raw.append(byte)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 3, 0, 0, 0))
            + chunk(b"PLTE", b"\x00\x00\x00\xff\xff\xff")
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


LARGE = base64.b64encode(png(waveform(1001, 250, 167, 300))).decode("ascii")
SMALL = base64.b64encode(png(waveform(170, 80, 85, 90))).decode("ascii")


# ---- envelopes ------------------------------------------------------------------------------

def s_envelope(operation, content, declaration=False):
    return ((XML_DECL if declaration else "") + f'<s:Envelope xmlns:s="{SOAP_ENV}"><s:Body>'
            f'<{operation} xmlns="{SERVICE}">{content}</{operation}></s:Body></s:Envelope>')


def soap_envelope(operation, content):
    return (XML_DECL + f'<soap:Envelope xmlns:soap="{SOAP_ENV}" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            f'<soap:Body><{operation} xmlns="{SERVICE}">{content}</{operation}></soap:Body></soap:Envelope>')


def s_send(request, source, description, image=None, declaration=False):
    info = (f"<RequestID>{request}</RequestID><SourceToken>{source}</SourceToken>"
            f"<Description>{description}</Description>")
    if image is not None:
        info += f'<ImageInfo width="1001" height="250" bitDepth="1" format="PNG"><ImageData>{image}</ImageData></ImageInfo>'
    return s_envelope("SendPagerNotification", f"<AlertPagerInfo>{info}</AlertPagerInfo>", declaration)


def soap_send(request, source, description, image=None):
    info = ""
    if image is not None:
        info += f'<ImageInfo format="PNG" bitDepth="1" height="80" width="170"><ImageData>{image}</ImageData></ImageInfo>'
    info += f"<Description>{description}</Description><SourceToken>{source}</SourceToken><RequestID>{request}</RequestID>"
    return soap_envelope("SendPagerNotification", f"<AlertPagerInfo>{info}</AlertPagerInfo>")


def s_cancel(request):
    return s_envelope("CancelPagerNotification", f"<RequestId>{request}</RequestId>")


def stored(text):
    """A template with a large picture as a line store keeps it: the Base64 text cut
    into lines of at most 1024 characters, the first joined to the text before it and
    the last to the text after it."""
    if LARGE not in text:
        return [text]
    before, after = text.split(LARGE)
    pieces = [LARGE[i:i + IMAGE_LINE] for i in range(0, len(LARGE), IMAGE_LINE)]
    pieces[0] = before + pieces[0]
    pieces[-1] += after
    return pieces


# ---- the templates --------------------------------------------------------------------------

MANUAL_START = "{8B1D19E9-C9A4-400A-B556-96F42DE43A77}"


def manual(request, description, image=None):
    return s_send(request, "%BED", description, image, declaration=True)


def templates():
    manual_start = manual(MANUAL_START, "%BED|%NAME|%PATID|SpO2=91|%DEP|I|%IDBED")
    silence = s_send("{D1A1E44E-F7AE-40AC-8536-686043A3A6B7}", "LETTO 1", "LETTO 1|||Silence|PS|B")
    return {
        "memo_http.txt": [
            "POST / HTTP/1.1",
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; MS Web Services Client Protocol 4.0.30319.42000)",
            "Content-Type: text/xml; charset=utf-8",
            f'SOAPAction: "{SERVICE}/SendPagerNotification"',
            f"Host: {GATEWAY}:8080",
            "Content-Length: 506",
            "Expect: 100-continue",
            "Connection: Keep-Alive",
        ],
        "memo_http2.txt": [
            "POST / HTTP/1.1  ",
            "Cache-Control: no-cache  ",
            "Connection: Keep-Alive  ",
            "Pragma: no-cache  ",
            "Content-Type: text/xml; ",
            "charset=utf-8  User-Agent: MS-WebServices/1.0  ",
            f'SOAPAction: "{SERVICE}/SendPagerNotification"  ',
            "Content-Length: 5229  ",
            f"Host: {GATEWAY}:8080",
        ],
        "memo_img.txt": stored(manual(MANUAL_START, "%BED|%NAME|%PATID|%ALARM|%DEP|I|%IDBED", LARGE)),
        "memo_alarm.txt": [manual_start],
        "memo_man.txt": [
            manual_start,
            manual("{6FE96D4B-5FA4-46C4-A9D2-5B1DDDCA5D16}", "%BED|%NAME|%PATID|%ALARM|1|E|%IDBED"),
            manual("{585A6BD9-0BF2-47C7-A389-87B091BE48BD}", "%BED|%NAME|%PATID|Silence|1|B|%IDBED"),
            manual("{C7B53F17-38E5-4D82-B212-3F26F886B5E1}", "%BED|%NAME|%PATID|Silence|1|E|%IDBED"),
        ],
        "memo_all.txt": stored(s_send("{FB20B6DC-13A3-4431-9A49-966F692E4FDF}", "OR-001",
                                      "OR-001|QWERFD|6699060830358069024|Tachy", LARGE)),
        "memo_sil.txt": [s_cancel("{FB20B6DC-13A3-4431-9A49-966F692E4FDF}")],
        "memo_start_spo2.txt": [s_send("{32C5D8A5-2C40-4429-B984-2BF44091601B}", "G7 2ND GEN",
                                       "G7 2ND GEN|ULVO TEST|0815|SpO2=81|ICU|W")],
        "memo_stop_spo2.txt": [s_send("{BB5F2BE4-49B4-42CD-93EC-60BCA7C7C9A9}", "G7 2ND GEN",
                                      "G7 2ND GEN|ULVO TEST|0815|SpO2=91|ICU|E")],
        "memo_start_vpc.txt": stored(s_send("{F7140388-EC2B-448D-B23B-50EE0743523B}", "G7 2ND GEN",
                                            "G7 2ND GEN|ULVO TEST|0815|VPC Run|ICU|I", LARGE)),
        "memo_stop_vpc.txt": [s_send("{AF884B32-0352-4A91-9727-EBB3188599EF}", "G7 2ND GEN",
                                     "G7 2ND GEN|||VPC Run|ICU|E")],
        "memo_start_vitrac.txt": [s_send("{6367FB99-AF78-4D21-B349-BFAECE1BA3EB}", "LETTO 1",
                                         "LETTO 1|||544115209|HR=80|PS|W")],
        "memo_stop_vitrac.txt": [s_send("{9F14E6BF-E884-49ED-80CE-53CB49B6CF8A}", "LETTO 1",
                                        "LETTO 1|||544115209|HR=80|PS|E")],
        "memo_silence.txt": [silence],
        "memo_cancel_pager_notification.txt": [
            soap_envelope("CancelPagerNotification", "<RequestId>%1</RequestId>")],
        "memo_heart_beat2.txt": [s_cancel("Heartbeat")],
        "memo_monitor.txt": [
            soap_send("e5511359-cba8-47af-9c32-6950311e5bf3", "ICU-001", "ICU-001|VMX|1|HR=80"),
            soap_send("42bcf65c-f758-4475-a35e-5952b6017076", "ICU-001", "ICU-001|VMX|1|Brady C", SMALL),
        ],
        "memo_send_pager_notification2.txt": [
            s_send("{D2A22A81-4E46-43C6-9932-BDD07E55406A}", "ICU-001", "ICU-001||6661778010320331296|Brady",
                   "......")],
    }


def files():
    return {name: "\n".join(lines) + "\n" for name, lines in templates().items()}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    if not check:
        OUT.mkdir(parents=True, exist_ok=True)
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
