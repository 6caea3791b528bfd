#!/usr/bin/env python3
"""A stand-in for a partner's game portal, served on 127.0.0.1 for the demo build.

It serves a login page drawn with the client's own artwork. Logging in posts the form to a
load-game address, as a partner's page does, so the client hands the request over to its game
window; the game page there shows the name it received in the POST body, its title and a small
animation. Pages report what they showed to /event, and the portal writes one line per event
to --events (and to standard output), so a script can follow the road without looking at pixels.

    python3 demo/portal.py --port 0 --port-file PORTFILE --events EVENTS

--port 0 picks a free port; --port N tries N first and falls back to a free one. The port bound
is written to --port-file once the portal accepts connections.
"""

import argparse
import html
import http.server
import os
import pathlib
import sys
import threading
import urllib.parse

ART = pathlib.Path(__file__).resolve().parents[1] / "resources" / "art"
NAME_COOKIE = "tavrel_demo_name"
MAX_BODY = 64 * 1024
MAX_NAME = 32

# Flat colours of the pages; the headless driver recognises each page on screen by them.
LOGIN_CARD = "#24160c"
GAME_HEADER = "#2a1a0e"

LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tavrel - sign in</title>
<style>
  html, body {{ margin: 0; overflow: hidden; font-family: Tahoma, "DejaVu Sans", sans-serif; }}
  #stage {{ position: fixed; left: 0; top: 0; width: 100%; height: 100%; color: #f3e3c0;
           background: radial-gradient(ellipse at 25% 45%, #4a2c16 0%, #1e120a 55%, #0e0905 100%); }}
  #emblem {{ position: absolute; left: 62px; top: 46px; width: 150px; height: 150px; }}
  #logo {{ position: absolute; left: 30px; top: 214px; width: 219px; height: 45px; }}
  #tagline {{ position: absolute; left: 30px; top: 272px; width: 219px; text-align: center;
             font-size: 12px; color: #c9a66a; letter-spacing: 2px; }}
  #card {{ position: absolute; left: 300px; top: 30px; width: 330px; height: 296px;
          background: {card}; border: 1px solid #8c5a18; border-radius: 6px;
          box-shadow: 0 0 18px #000; }}
  h1 {{ position: absolute; left: 330px; top: 44px; margin: 0; font-size: 20px;
       font-weight: normal; color: #e4b450; }}
  label {{ position: absolute; left: 330px; font-size: 12px; color: #c9a66a; }}
  input[type=text], input[type=password] {{ position: absolute; left: 330px; width: 258px;
       height: 24px; padding: 2px 6px; border: 1px solid #8c5a18; border-radius: 3px;
       background: #f8efd8; color: #1e120a; font-size: 14px; }}
  #remember-row {{ position: absolute; left: 326px; top: 222px; font-size: 12px; }}
  button {{ position: absolute; left: 330px; top: 256px; width: 272px; height: 36px;
           border: 1px solid #fff2bc; border-radius: 4px; font-size: 15px; color: #2a1204;
           background: linear-gradient(#fff2bc, #e4b450 45%, #8c5a18); cursor: pointer; }}
</style></head>
<body><div id="stage">
  <img id="emblem" src="/art/icon.svg" alt="">
  <img id="logo" src="/art/game/logo.svg" alt="Tavrel">
  <div id="tagline">DEMO REALM</div>
  <div id="card"></div>
  <h1>Sign in to play</h1>
  <form method="post" action="{action}">
    <label for="name" style="top: 84px">Name</label>
    <input type="text" id="name" name="name" value="{name}" maxlength="{max_name}" required
           autocomplete="off" style="top: 102px">
    <label for="password" style="top: 146px">Password (anything will do)</label>
    <input type="password" id="password" name="password" style="top: 164px">
    <span id="remember-row"><input type="checkbox" id="remember" name="remember" value="1"
          {checked}><label for="remember" style="position: static">Remember me</label></span>
    <input type="hidden" name="server" value="1">
    <button type="submit">Enter the realm</button>
  </form>
</div>
<script>
  function report(query) {{ fetch('/event?' + query).catch(function () {{}}); }}
  window.addEventListener('load', function () {{
    report('what=login-page-shown&name=' + encodeURIComponent(nameField.value));
  }});
  // What the fields hold, so a script at the keyboard knows when its keys have arrived; of the
  // password only its length.
  var nameField = document.getElementById('name');
  var passwordField = document.getElementById('password');
  nameField.addEventListener('focus', function () {{ report('what=focus&field=name'); }});
  passwordField.addEventListener('focus', function () {{ report('what=focus&field=password'); }});
  nameField.addEventListener('input', function () {{
    report('what=typed&field=name&value=' + encodeURIComponent(nameField.value));
  }});
  passwordField.addEventListener('input', function () {{
    report('what=typed&field=password&length=' + passwordField.value.length);
  }});
</script>
</body></html>
"""

GAME_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
  html, body {{ margin: 0; height: 100%; background: #0b1020; color: #f3e3c0;
               font-family: Tahoma, "DejaVu Sans", sans-serif; }}
  #header {{ position: fixed; left: 0; top: 0; right: 0; height: 44px; background: {header};
            border-bottom: 1px solid #8c5a18; }}
  #welcome {{ position: absolute; left: 16px; top: 12px; font-size: 16px; }}
  #title {{ position: absolute; right: 16px; top: 14px; font-size: 13px; color: #c9a66a; }}
  canvas {{ position: fixed; left: 0; top: 45px; display: block; }}
</style></head>
<body>
<div id="header"><span id="welcome">Welcome, <b id="player">{name}</b></span>
  <span id="title"></span></div>
<canvas id="sky"></canvas>
<script>
  document.getElementById('title').textContent = document.title;
  var canvas = document.getElementById('sky');
  var context = canvas.getContext('2d');
  var loaded = new Date().toLocaleTimeString();
  var stars = [];
  for (var i = 0; i < 120; i++) stars.push([Math.random(), Math.random(), Math.random() * 6]);
  function fit() {{
    canvas.width = window.innerWidth;
    canvas.height = Math.max(0, window.innerHeight - 45);
  }}
  window.addEventListener('resize', fit);
  fit();
  var frames = 0;
  function draw(now) {{
    var w = canvas.width, h = canvas.height, t = now / 1000;
    var sky = context.createLinearGradient(0, 0, 0, h);
    sky.addColorStop(0, '#0b1020');
    sky.addColorStop(1, '#3a1830');
    context.fillStyle = sky;
    context.fillRect(0, 0, w, h);
    stars.forEach(function (s) {{
      context.globalAlpha = 0.5 + 0.5 * Math.sin(t * 2 + s[2]);
      context.fillStyle = '#fff2bc';
      context.fillRect(s[0] * w, s[1] * h * 0.7, 2, 2);
    }});
    context.globalAlpha = 1;
    context.fillStyle = '#f2e6b0';
    context.beginPath();
    context.arc(w * 0.78, h * 0.25, Math.min(w, h) * 0.09, 0, Math.PI * 2);
    context.fill();
    context.fillStyle = '#0a0608';
    context.beginPath();
    context.moveTo(0, h);
    for (var x = 0; x <= w; x += 20)
      context.lineTo(x, h * 0.78 - 30 * Math.sin(x / 90) - 18 * Math.sin(x / 37));
    context.lineTo(w, h);
    context.fill();
    var cx = w * 0.3, cy = h * 0.78 - 10;
    context.fillRect(cx - 60, cy - 70, 40, 90);
    context.fillRect(cx + 20, cy - 60, 40, 80);
    context.fillRect(cx - 18, cy - 130, 36, 150);
    context.beginPath();
    context.moveTo(cx - 24, cy - 130);
    context.lineTo(cx, cy - 180);
    context.lineTo(cx + 24, cy - 130);
    context.fill();
    context.fillStyle = 'rgba(255, 200, 90, ' + (0.7 + 0.3 * Math.sin(t * 5)) + ')';
    [[-45, -50], [30, -40], [-5, -110], [-5, -80]].forEach(function (p) {{
      context.fillRect(cx + p[0], cy + p[1], 6, 10);
    }});
    var bx = ((t * 90) % (w + 80)) - 40, by = h * 0.4 + 25 * Math.sin(t * 3);
    var flap = 10 * Math.sin(t * 14);
    context.strokeStyle = '#0a0608';
    context.lineWidth = 3;
    context.beginPath();
    context.moveTo(bx - 16, by - flap);
    context.lineTo(bx, by);
    context.lineTo(bx + 16, by - flap);
    context.stroke();
    context.fillStyle = '#c9a66a';
    context.font = '13px Tahoma, sans-serif';
    context.fillText('loaded ' + loaded + '   frame ' + (++frames) + '   view ' + w + ' x ' +
                     (h + 45), 16, h - 14);
    if (frames === 2) {{
      var shown = document.getElementById('player').textContent;
      fetch('/event?what=game-page-shown&name=' + encodeURIComponent(shown)).catch(function () {{}});
    }}
    window.requestAnimationFrame(draw);
  }}
  window.requestAnimationFrame(draw);
</script>
</body></html>
"""

LINK_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tavrel - {what}</title></head>
<body style="font-family: sans-serif; margin: 2em">
<h1>{what}</h1><p>The demo portal has no {what} page; a partner's portal would show it here.</p>
</body></html>
"""

LINKS = {
    "/official": "official site",
    "/recharge": "quick recharge",
    "/service": "customer service",
    "/forum": "forum",
}


class Events:
    """Appends one line per event to a file and to standard output, from any thread."""

    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def write(self, line):
        with self._lock:
            print(f"portal: {line}", flush=True)
            if self._path:
                with open(self._path, "a", encoding="utf-8") as out:
                    out.write(line + "\n")


def clean_name(text):
    """A player name fit for an event line and a cookie: printable, one line, not too long."""
    text = "".join(c for c in text if c.isprintable()).strip()
    return text[:MAX_NAME]


class Portal(http.server.BaseHTTPRequestHandler):
    server_version = "TavrelDemoPortal/1"
    events = None  # set before serving

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def send_page(self, text, status=200, headers=()):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def remembered_name(self):
        for part in self.headers.get("Cookie", "").split(";"):
            key, _, value = part.strip().partition("=")
            if key == NAME_COOKIE:
                return clean_name(urllib.parse.unquote(value))
        return ""

    def game_address(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/game"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path in ("/", "/login"):
            name = self.remembered_name()
            self.send_page(LOGIN_PAGE.format(
                card=LOGIN_CARD, name=html.escape(name), max_name=MAX_NAME,
                checked="checked" if name else "",
                action=html.escape("client://loadgame|" + self.game_address())))
        elif url.path == "/game":
            # Reached without a login (an address typed in, or a reload that dropped the body).
            self.send_game("guest")
        elif url.path == "/event":
            # "what" first, then the other fields as key=value, in the order sent.
            fields = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
            what = [clean_name(v).replace(" ", "-") for k, v in fields if k == "what"]
            line = " ".join([what[0] if what and what[0] else "unknown"] +
                            [f"{clean_name(k)}={clean_name(v)}" for k, v in fields if k != "what"])
            self.events.write(line)
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path.startswith("/art/") and url.path.endswith(".svg"):
            self.send_art(url.path[len("/art/"):])
        elif url.path in LINKS:
            self.send_page(LINK_PAGE.format(what=LINKS[url.path]))
        else:
            self.send_page("<h1>Not found</h1>", status=404)

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/game":
            self.send_page("<h1>Not found</h1>", status=404)
            return
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_BODY:
            self.send_page("<h1>Bad request</h1>", status=400)
            return
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
        name = clean_name(form.get("name", [""])[0]) or "guest"
        remember = form.get("remember", [""])[0] == "1"
        self.events.write(f"login name={name} remember={int(remember)}")
        headers = []
        if remember:
            headers.append(("Set-Cookie", f"{NAME_COOKIE}={urllib.parse.quote(name)}; Path=/; "
                                          "Max-Age=2592000; SameSite=Lax"))
        else:
            headers.append(("Set-Cookie", f"{NAME_COOKIE}=; Path=/; Max-Age=0; SameSite=Lax"))
        self.send_game(name, headers)

    def send_game(self, name, headers=()):
        self.send_page(GAME_PAGE.format(title="Tavrel - demo realm", header=GAME_HEADER,
                                        name=html.escape(name)), headers=headers)

    def send_art(self, relative):
        path = (ART / relative).resolve()
        # Only drawings below the artwork folder, never a path that climbs out of it.
        if ART.resolve() not in path.parents or not path.is_file():
            self.send_page("<h1>Not found</h1>", status=404)
            return
        body = path.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "image/svg+xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def bind(port):
    server_class = http.server.ThreadingHTTPServer
    server_class.daemon_threads = True
    if port:
        try:
            return server_class(("127.0.0.1", port), Portal)
        except OSError:
            pass
    return server_class(("127.0.0.1", 0), Portal)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--events")
    args = parser.parse_args()

    Portal.events = Events(args.events)
    server = bind(args.port)
    port = server.server_address[1]
    if args.port_file:
        temporary = args.port_file + ".new"
        with open(temporary, "w", encoding="ascii") as out:
            out.write(f"{port}\n")
        os.replace(temporary, args.port_file)
    print(f"portal: serving http://127.0.0.1:{port}/login", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
