#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_rpc_decoders into seeds/: one well-formed example of each
message shape, prefixed with the byte that selects the decoder (0 reply, 1 request, 2 framed reply,
3 record JSON)."""
import os, struct

def head(major, n):
    if n < 24: return bytes([major << 5 | n])
    for size, code, fmt in ((1, 24, '>B'), (2, 25, '>H'), (4, 26, '>I'), (8, 27, '>Q')):
        if n < 1 << (8 * size): return bytes([major << 5 | code]) + struct.pack(fmt, n)

def enc(v):
    if v is None: return b'\xf6'
    if v is True: return b'\xf5'
    if v is False: return b'\xf4'
    if isinstance(v, int): return head(0, v) if v >= 0 else head(1, -1 - v)
    if isinstance(v, float): return b'\xfb' + struct.pack('>d', v)
    if isinstance(v, bytes): return head(2, len(v)) + v
    if isinstance(v, str): b = v.encode(); return head(3, len(b)) + b
    if isinstance(v, list): return head(4, len(v)) + b''.join(enc(x) for x in v)
    if isinstance(v, dict): return head(5, len(v)) + b''.join(enc(k) + enc(x) for k, x in v.items())

login = ('{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"X","FSirano":3,'
         '"FVarmi":true,"FMusteriTipi":1}}')
adverts = ('{"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":['
           '{"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":1,"FResim":"FF"}}]}}')
table = {"columns": [["STOK_STOKNO", "integer", 0], ["IDNO", "int64", 0], ["FIYAT", "float", 0],
                     ["SEC", "boolean", 0], ["ADI", "text", 40], ["TARIH", "datetime", 0],
                     ["RESIM", "bytes", 0]],
         "rows": [[1, 2, 1.5, True, "FREN", "2024-02-29T13:45:07.250", b"\xff\xd8"],
                  [None, None, None, None, None, None, None]]}
replies = {
    "reply_table": {"id": 1, "outs": {}, "result": ["table", table]},
    "reply_packet": {"id": 2, "outs": {1: ["int64", 5]}, "result": ["datapacket", table]},
    "reply_record": {"id": 3, "outs": {}, "result": ["record", login]},
    "reply_adverts": {"id": 4, "outs": {}, "result": ["record", adverts]},
    "reply_stream": {"id": 5, "outs": {1: ["int64", 3], 2: ["text", "a.pdf"]},
                     "result": ["stream", b"%PD"]},
    "reply_error": {"id": 6, "error": "Sunucu hatası"},
    "reply_json": {"id": 7, "outs": {}, "result": ["jsonarray", '[1,"a",{"b":null}]']},
    "reply_none": {"id": 8, "outs": {0: ["double", 1.25], 1: ["boolean", False]},
                   "result": ["none", None]},
}
request = {"id": 9, "command": "TServerMethods1.SepetEkle2",
           "params": [["record", login], ["integer", -5], ["text", "BRK"], ["double", 2.5],
                      ["boolean", True], ["callback", "cb"], ["out", "int64"], ["record", None]]}

os.makedirs("seeds", exist_ok=True)
def write(name, data):
    with open(os.path.join("seeds", name), "wb") as f: f.write(data)
for name, msg in replies.items():
    write(name, b"\x00" + enc(msg))
write("request", b"\x01" + enc(request))
payload = enc(replies["reply_table"])
write("framed_reply", b"\x02" + struct.pack(">I", len(payload)) + payload)
write("record_login", b"\x03" + login.encode())
write("record_adverts", b"\x03" + adverts.encode())

# Regression cases: texts in several chunks that together outgrow the stream reader's fixed text
# buffer, in each place a text is read (a reply's error, a table's text cell, a request's command).
def chunked(text, size): # `size` letters a chunk, so that no chunk splits a letter's bytes
    return b"\x7f" + b"".join(enc(text[i:i + size]) for i in range(0, len(text), size)) + b"\xff"
long_text = "ÇAMURLUK " * 200
def enc_with(msg, marker, raw):
    return enc(msg).replace(enc(marker), raw)
write("regression_chunked_error", b"\x00" + enc_with({"id": 1, "error": "@"}, "@",
                                                     chunked(long_text, 200)))
cell_table = {"columns": [["ADI", "text", 40]], "rows": [["@"]]}
write("regression_chunked_cell", b"\x00" + enc_with(
    {"id": 2, "outs": {}, "result": ["table", cell_table]}, "@", chunked(long_text, 300)))
write("regression_chunked_command", b"\x01" + enc_with(
    {"id": 3, "command": "@", "params": []}, "@", chunked("TServerMethods1." + "A" * 1500, 100)))
