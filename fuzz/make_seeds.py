#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/<target>/: a handful of realistic inputs per target,
encoded the way each target reads its input (see the targets). Run from anywhere; it
rewrites the seed files it names and leaves other files alone."""
import os
import ssl

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF, LF, CR = 0, 1, 2  # the terminator byte: "\r\n\r\n", "\n\n", "\r\r"
ENDS = {CRLF: "\r\n", LF: "\n", CR: "\r"}


class Provider:
    """Builds input for FuzzedDataProvider: strings from the front, integers from the back."""

    def __init__(self):
        self.front = b""
        self.back = []

    def integral(self, value, size=1):
        # Read from the back, most significant byte first.
        for i in reversed(range(size)):
            self.back.append((value >> (8 * i)) & 0xFF)
        return self

    def string(self, text):
        raw = text.encode("latin-1") if isinstance(text, str) else text
        self.front += raw.replace(b"\\", b"\\\\") + b"\\ "
        return self

    def raw(self, text):
        self.front += text.encode("latin-1") if isinstance(text, str) else text
        return self

    def bytes(self):
        return self.front + bytes(reversed(self.back))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data.encode("latin-1") if isinstance(data, str) else data)


def head(kind, lines, body=""):
    end = ENDS[kind]
    return end.join(lines) + end + end + body


REQUESTS = {
    "get_crlf": (CRLF, ["GET http://example.com/index.html HTTP/1.1", "Host: example.com",
                        "User-Agent: Mozilla/5.0", "Accept: */*",
                        "Proxy-Connection: keep-alive"], ""),
    "post_body": (CRLF, ["POST http://example.com:8080/form HTTP/1.0", "Host: example.com:8080",
                         "Content-Type: application/x-www-form-urlencoded",
                         "Content-Length: 7"], "a=1&b=2"),
    "head_lf": (LF, ["HEAD http://example.org HTTP/1.1", "Host: example.org"], ""),
    "no_headers": (CRLF, ["GET http://a/ HTTP/1.0"], ""),
    "answer_chunked": (CRLF, ["HTTP/1.1 200 OK", "Content-Type: text/html; charset=UTF-8",
                              "Transfer-Encoding: chunked", "Connection: keep-alive"],
                       "5\r\nhello\r\n0\r\n\r\n"),
    "answer_cr": (CR, ["HTTP/1.0 404 Not Found", "Content-Length: 0", "Connection: close"], ""),
}

STATUS = {
    "ok": (CRLF, "HTTP/1.1 200 OK\r\n"),
    "no_reason": (CRLF, "HTTP/1.0 204\r\n"),
    "long_reason": (LF, "HTTP/1.1 500 " + "Internal Server Error " * 8 + "\n"),
    "tabs": (CR, "HTTP/1.1\t301\tMoved Permanently\r"),
}

REQUEST_LINES = {
    "get": (CRLF, 0, "GET http://example.com/a/b?c=d HTTP/1.1\r\n"),
    "no_path": (CRLF, 1, "GET http://example.com:8080 HTTP/1.1\r\n"),
    "delete_lf": (LF, 0, "DELETE http://h:1/x HTTP/1.0\n"),
    "put_port": (CR, 0, "PUT http://user@host:65535/up HTTP/1.1\r"),
    "origin_form": (CRLF, 0, "GET /only/a/path HTTP/1.1\r\n"),
}

BLOCKS = {
    "answer": (CRLF, "Content-Type: text/html\r\nContent-Length: 1234\r\n"
                     "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"),
    "keep_alive": (CRLF, "Connection: Keep-Alive\r\nProxy-Connection: keep-alive\r\n"
                         "Keep-Alive: 300\r\n\r\n"),
    "lf_misspelled": (LF, "nnCoection: close\nCONTENT-LENGTH: +42\nSet-Cookie: a=b\n\n"),
    "empty": (CRLF, "\r\n"),
    "cr": (CR, "content-type: text/html;charset=x\rTRANSFER-ENCODING: CHUNKED\r\r"),
}

PAGES = {
    "script": "<html><head><script src=a.js></script></head><body><p>x</p></body></html>",
    "links": "<a href=\"/\">home</a> <abbr>t</abbr> <A HREF=x>X</A><img src=i.png>",
    "unclosed": "<p>text <script>var a = 1 < 2;</script",
    "marks": "a\x12b\x13c<iframe src=y></iframe>",
    "comment": "<!-- <script> --><STYLE>p{}</STYLE><meta charset=utf-8>",
}

CONFIG_DEFAULT = "\r\n".join(
    [":TUG_JOB", ":".join(["0"] * 56), ":HTTP_VERSION", "1.1", ":ACCESS_LOG", "0",
     ":SEND_HEADER_LOG", "0", ":RECV_HEADER_LOG", "0", ":SEND_RECV_HEADER_LOG", "0",
     ":KORV_PORT", "8080", ":PROXY_SERVER", "0", ":COOKIE", "0", ":SET_COOKIE", "0",
     ":USER_AGENT", "0", ":USER_AGENT_LIST", ":PROXY_LIST", ":SEND_HEADER_LIST",
     ":RECV_HEADER_LIST", ":AUTO_START", "0", ":KORVANEL_COLOR", "DEFAULT",
     ":CHECK_PROXY_ADDRESS", "http://checker.example.net/dizu8d.cgi", ":WINDOW_INFO",
     "920:700:300:10:10", ":END", ""])

CONFIG_FULL = "\r\n".join(
    [":TUG_JOB", "".join(v + ":" for v in ["1", "0"] * 28), ":LOCAL_OR_PASSIVE", "passive",
     ":ALLOW_USER", "192.168.0.1to192.168.0.255", ":HTTP_VERSION", "1.0", ":ACCESS_LOG", "1",
     ":SEND_HEADER_LOG", "2", ":RECV_HEADER_LOG", "3", ":SEND_RECV_HEADER_LOG", "0",
     ":KORV_PORT", "3128", ":PROXY_SERVER", "p.example:8080", ":COOKIE", "1", ":SET_COOKIE",
     "1", ":USER_AGENT", "UA/2", ":USER_AGENT_LIST", "UA/1:0", "UA/2:1", ":PROXY_LIST",
     "120:6:1:p.example:8080", "0:0:0:q.example:3128", ":SEND_HEADER_LIST", "1:2:x-a:b:c",
     "0:1:Cookie:x", ":RECV_HEADER_LIST", "1:0:X-Filtered:yes", ":AUTO_START", "1",
     ":KORVANEL_COLOR", "BLUE", ":CHECK_PROXY_ADDRESS", "http://checker.example.net/c.cgi",
     ":WINDOW_INFO", "800:600:250:-5:20", ":END", ""])


CONNECT_LINES = {
    "name": (CRLF, "CONNECT www.example.com:443 HTTP/1.1\r\n"),
    "address_10": (LF, "CONNECT 192.0.2.7:8443 HTTP/1.0\n"),
    "no_port": (CRLF, "CONNECT www.example.com HTTP/1.1\r\n"),
    "ipv6": (CRLF, "CONNECT [2001:db8::1]:443 HTTP/1.1\r\n"),
    "port_list": (CRLF, "443,8443,0563"),
}


# Framing heads: the first byte picks the line end (low bits) and an answer (0x10).
ANSWER = 0x10
FRAMINGS = {
    "chunked_request": (CRLF, "Host: a\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"),
    "length_answer": (CRLF | ANSWER, "Content-Length: 5, 5\r\nContent-Type: text/html\r\n\r\n"),
    "both": (CRLF, "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"),
    "folded_lf": (LF, "X: a\n Transfer-Encoding: chunked\n\n"),
    "blank_before_colon": (CRLF, "Transfer-Encoding : chunked\r\n\r\n"),
    "unknown_coding": (CRLF, "Transfer-Encoding: chunked;x=1, identity\r\n\r\n"),
    "answer_gzip_cr": (CR | ANSWER, "Transfer-Encoding: gzip\r\r"),
}


def client_hello(name, versions):
    """A ClientHello as Python's OpenSSL sends it (its random bytes differ each run: the
    seeds in the repository are one such run)."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    context.minimum_version, context.maximum_version = versions
    context.set_alpn_protocols(["h2", "http/1.1"])
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_hostname=name)
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


def main():
    for name, (kind, line) in CONNECT_LINES.items():
        write("connect_line", name, bytes([kind]) + line.encode("latin-1"))
    for name, (kind, lines, body) in REQUESTS.items():
        write("head_split", name, bytes([kind]) + head(kind, lines, body).encode("latin-1"))
    for name, (kind, line) in STATUS.items():
        write("status_line", name, bytes([kind]) + line.encode("latin-1"))
    for name, (kind, version, line) in REQUEST_LINES.items():
        write("request_line", name, bytes([kind, version]) + line.encode("latin-1"))
    for name, (kind, block) in BLOCKS.items():
        write("header_predicates", name, bytes([kind]) + block.encode("latin-1"))
    for name, (kind, block) in FRAMINGS.items():
        write("message_framing", name, bytes([kind]) + block.encode("latin-1"))
    forms = {"origin_form": (CRLF, "www.example.test", "443", "GET /a?b=c HTTP/1.1\r\n"),
             "absolute_https": (LF, "a.test", "8443", "POST https://elsewhere.test/x HTTP/1.1\n"),
             "long_name": (CRLF, "h" * 60, "443", "GET / HTTP/1.0\r\n")}
    for name, (kind, host, port, line) in forms.items():
        # Byte 1 % 3 == 0 gives the site a certificate name of its own.
        write("inspected_form", name,
              bytes([kind, len(host), len(port)]) + (host + port + line).encode("latin-1"))
    answers = {"established": "HTTP/1.1 200 Connection established\r\n\r\n\x16\x03\x01",
               "login_wanted": "HTTP/1.1 407 Proxy Authentication Required\r\n"
                               "Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 4\r\n"
                               "\r\ndeny",
               "refused_chunked": "HTTP/1.0 403 Forbidden\nTransfer-Encoding: chunked\n\n"
                                  "4\ndeny\n0\n\n",
               "framed_twice": "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 3\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}
    for name, answer in answers.items():
        write("proxy_answer", name, answer.encode("latin-1"))
    tls12 = (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2)
    tls13 = (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3)
    write("client_hello", "sni_tls13", bytes([0]) + client_hello("www.example.test", tls13))
    write("client_hello", "sni_tls12", bytes([1]) + client_hello("a.test", tls12))
    write("client_hello", "address_name", bytes([1]) + client_hello("10.0.0.1", tls13))

    edits = [("add_rule", CRLF, 0, "X-Forwarded-For", "127.0.0.1", "", "answer"),
             ("delete_agent", CRLF, 1, "user-agent", "", "Agent/1.0", "keep_alive"),
             ("test_lf", LF, 2, "Set-Cookie", "a=b", "", "lf_misspelled"),
             ("change_empty", CRLF, 3, "Accept-Encoding", "identity", "A", "empty")]
    for name, kind, mode, header, value, agent, block in edits:
        p = Provider().integral(kind).integral(mode).integral(1).integral(mode & 1).integral(1)
        p.string(header).string(value).string(agent).raw(BLOCKS[block][1])
        write("header_edit", name, p.bytes())

    groups = {"script": 7, "links": 5, "unclosed": 7, "marks": 13, "comment": 8}
    for name, page in PAGES.items():
        bits = 0xF << ((groups[name] - 1) * 4)
        p = Provider().integral(bits, 8).string("<script").raw(page)
        write("tag_filter", name, p.bytes())
        # The same page in three pieces, cut inside its first tag and after its middle.
        step = Provider().integral(bits, 8)
        cuts = [0, 3, len(page) // 2, len(page)]
        for a, b in zip(cuts, cuts[1:]):
            step.integral(b - a).integral(1).raw(page[a:b])
        write("tag_filter_step", name, step.bytes())
    long_piece = Provider().integral(0xF << 24, 8).integral(10).integral(250).raw("<script x")
    long_piece.integral(1).integral(250).raw(">")
    write("tag_filter_step", "long_carry", long_piece.bytes())

    write("config_reader", "default", CONFIG_DEFAULT)
    write("config_reader", "full", CONFIG_FULL)
    write("config_reader", "damaged", CONFIG_FULL.replace(":PROXY_LIST", ":PROXY_LIZT"))

    rows = [("agent", False, 3, ["Mozilla/5.0 (X11)", "1", "", ""], ""),
            ("proxy", False, 0, ["0", "120", "6", ""], "proxy.example:8080"),
            ("rule", False, 14, ["1", "2", "X-Forwarded-For", ""], "127.0.0.1"),
            ("full", True, 16, ["1", "0", "Via", ""], "korvanel")]
    for name, full, enabled, fields, last in rows:
        p = Provider().integral(int(full)).integral(enabled)
        for field in fields:
            p.string(field)
        write("row_validation", name, p.raw(last).bytes())

    # The head reader: heads arriving in pieces (the input cuts them).
    heads = {"one_piece": ["GET http://example.com/ HTTP/1.1\r\nHost: example.com\r\n\r\n"],
             "crlf_split": ["POST http://a/ HTTP/1.0\r\nContent-Length: 3\r", "\n\r", "\nabc"],
             "answer_lf": ["HTTP/1.1 200 OK\n", "Content-Type: text/html\n\n<p>"],
             "not_http": ["SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"],
             "no_line_end": ["GET http://a/" + "x" * 3100]}
    for name, pieces in heads.items():
        p = Provider()
        for piece in pieces:
            p.integral(len(piece) - 1, 2).integral(0).raw(piece)
        write("head_scan", name, p.bytes())

    # Chunk-size lines as the chunked relays cut them (without their line end).
    sizes = {"small": "1a2b", "last": "0", "extension": "ff; name=value", "blanks": "  10 \t",
             "largest": "7fffffffffffffff", "too_large": "10000000000000000", "bracket": "[5"}
    for name, line in sizes.items():
        write("chunk_size", name, line)

    # Chunked bodies on the wire: byte 0 the terminator (+0x80: a request body from the
    # client), byte 1 a quarter of the bytes that came with the head.
    bodies = {"answer": (CRLF, 2, "5\r\nhello\r\n1a;x=y\r\n" + "z" * 26 + "\r\n0\r\n\r\n"),
              "answer_lf_cut": (LF, 0, "10\nonly part of it"),
              "request_trailer": (CRLF | 0x80, 1, "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"),
              "request_cr": (CR | 0x80, 0, "2\rab\r0\r\r"),
              "bad_size": (CRLF, 0, "zz\r\nabc\r\n")}
    for name, (first, with_head, wire) in bodies.items():
        write("chunked_relay", name, bytes([first, with_head]) + wire.encode("latin-1"))

    # The certificate name: byte 0 the SNI's length, then the SNI, then the CONNECT host.
    names = {"sni": ("WWW.Example.COM.", "connect.example"),
             "no_sni": ("", "192.168.0.1"),
             "bad_sni": ("*.example", "host_name.example"),
             "neither": ("a..b", "::1")}
    for name, (sni, host) in names.items():
        write("certificate_name", name, bytes([len(sni)]) + (sni + host).encode("latin-1"))

    # Host patterns: byte 0 the pattern's length, then the pattern, then the host.
    patterns = {"wildcard": ("*.bank.example", "www.BANK.example."),
                "parent": ("*.bank.example", "bank.example"),
                "plain": ("update.example.org", "update.example.org"),
                "bad": ("a.*.b", "a.x.b")}
    for name, (pattern, host) in patterns.items():
        write("host_pattern", name, bytes([len(pattern)]) + (pattern + host).encode("latin-1"))

    # ALPN lists as a client sends them: each protocol its length byte, then its bytes.
    lists = {"h2_http11": b"\x02h2\x08http/1.1", "h2_only": b"\x02h2",
             "cut": b"\x02h2\x09http/1.1", "http11": b"\x08http/1.1"}
    for name, wire in lists.items():
        write("alpn_offer", name, wire)

    # SOCKS answers: byte 0 the answer (0 choice, 1 login, 2 connect, 3 SOCKS4) plus 4 when a
    # login was offered, then what the proxy sent.
    answers = {"choice_none": (0, b"\x05\x00"), "choice_login": (4, b"\x05\x02"),
               "choice_refused": (4, b"\x05\xff"), "login_ok": (5, b"\x01\x00"),
               "login_refused": (5, b"\x01\x01"),
               "connect_ipv4": (2, b"\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90"),
               "connect_name": (2, b"\x05\x00\x00\x03\x04host\x00\x50"),
               "connect_ipv6": (2, b"\x05\x00\x00\x04" + bytes(16) + b"\x00\x50"),
               "connect_refused": (2, b"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00"),
               "socks4_granted": (3, b"\x00\x5a\x00\x50\x7f\x00\x00\x01"),
               "socks4_rejected": (3, b"\x00\x5b\x00\x00\x00\x00\x00\x00")}
    for name, (kind, wire) in answers.items():
        write("socks_answer", name, bytes([kind]) + wire)

    # Proxies as users paste them.
    urls = {"plain": "proxy.example.net:3128", "http_login": "http://alice:s3cret@10.0.0.1:8080/",
            "socks5": "socks5://127.0.0.1:9050", "socks5h": "SOCKS5H://bob:p%40ss@h.example:1080",
            "socks4": "socks4://user@h.example:1080", "socks4a_password": "socks4a://u:p@h:1",
            "bad_scheme": "https://h:1", "no_port": "socks5://h"}
    for name, url in urls.items():
        write("proxy_url", name, url.encode("latin-1"))


if __name__ == "__main__":
    main()
