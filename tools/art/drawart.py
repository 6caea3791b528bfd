#!/usr/bin/env python3
"""Draws the windows' artwork as SVG files under resources/art/.

The build renders those files to PNG; this script is only needed to change the drawings. Every
caption is drawn from the stroke tables below, so rendering needs no font. Run it from anywhere:

    python3 tools/art/drawart.py
"""

import pathlib

ART = pathlib.Path(__file__).resolve().parents[2] / "resources" / "art"
HEADER = "<!-- Drawn by tools/art/drawart.py: change that script and run it again. -->\n"

# Colours shared by pictures that sit next to each other on screen.
TRAY = "#130b07"  # flat floor behind the launcher's buttons; the skins' corners repeat it
MAROON = "#800000"

# ---------------------------------------------------------------------------------------------
# Lettering. Strokes are pen paths in a 100 x 100 box (y down); the Latin letters stand on the
# baseline y = 100 with the x-height at 40.

HANZI = {
    "官": ["M50,3 L53,13", "M12,30 L12,18 L88,18 L88,30", "M30,36 L30,98",
          "M30,36 L71,36 L71,57 L30,57", "M30,71 L79,71 L79,95 L30,95"],
    "方": ["M48,3 L52,15", "M8,25 L92,25", "M39,25 Q39,72 10,96",
          "M40,49 L77,49 Q77,90 72,94 L60,92"],
    "网": ["M12,97 L12,8 L88,8 L88,89 Q88,96 80,96 L72,95", "M26,30 L45,72",
          "M45,27 Q41,58 25,83", "M56,30 L75,72", "M75,27 Q71,58 55,83"],
    "站": ["M22,3 L25,13", "M6,22 L40,22", "M13,34 L18,66", "M36,32 L30,68", "M4,86 L42,77",
          "M62,3 L62,49", "M62,27 L93,27", "M50,49 L50,97", "M50,49 L91,49 L91,97",
          "M50,93 L91,93"],
    "快": ["M18,3 L18,98", "M8,30 L5,56", "M27,28 L33,41", "M44,30 L84,30 L84,55",
          "M36,55 L96,55", "M62,6 L62,55 Q58,82 38,98", "M64,62 Q74,84 97,96"],
    "速": ["M12,8 L21,19", "M4,38 L20,38 L20,72 Q14,80 6,86", "M20,74 Q30,92 52,92 L98,94",
          "M36,17 L94,17", "M44,28 L44,54", "M44,28 L86,28 L86,54", "M44,54 L86,54",
          "M65,4 L65,82", "M63,57 Q52,71 36,78", "M67,57 Q80,70 96,76"],
    "充": ["M50,2 L53,12", "M8,20 L92,20", "M46,24 Q38,40 27,50 L76,46", "M65,34 L81,51",
          "M38,57 Q38,85 10,96", "M62,57 L62,88 Q62,95 70,95 L91,95 L92,83"],
    "值": ["M27,3 Q21,28 4,50", "M16,30 L16,98", "M36,19 L95,19", "M64,4 L64,32",
          "M45,32 L45,80", "M45,32 L84,32 L84,80", "M45,48 L84,48", "M45,64 L84,64",
          "M45,80 L84,80", "M37,34 L37,94", "M30,95 L97,95"],
    "客": ["M50,2 L52,11", "M10,26 L10,14 L90,14 L90,26", "M40,25 Q30,40 16,48",
          "M36,34 L72,34 Q56,58 12,70", "M40,42 Q62,60 95,66", "M28,72 L28,98",
          "M28,72 L74,72 L74,98", "M28,95 L74,95"],
    "服": ["M14,6 L14,70 Q12,88 4,98", "M14,6 L40,6 L40,91 Q40,97 32,96", "M14,34 L40,34",
          "M14,61 L40,61", "M56,5 L56,98", "M56,6 L89,6 L89,27 Q89,33 81,33",
          "M58,46 L88,46 Q80,76 58,97", "M66,58 Q77,84 98,96"],
    "中": ["M14,26 L14,72", "M14,26 L86,26 L86,72", "M14,68 L86,68", "M50,3 L50,98"],
    "心": ["M11,50 L4,76", "M29,32 L29,84 Q29,94 40,94 L74,94 Q82,94 84,78", "M44,14 L58,33",
          "M78,44 L94,74"],
    "游": ["M6,9 L16,18", "M2,39 L12,48", "M4,93 L18,62", "M36,3 L39,14", "M22,23 L51,23",
          "M32,23 Q32,74 16,96", "M32,47 L48,47 Q48,92 42,94 L36,92", "M64,3 Q60,18 53,29",
          "M60,19 L96,19", "M62,36 L88,36 Q82,45 76,50", "M76,48 L76,91 Q76,97 67,96",
          "M54,62 L98,62"],
    "戏": ["M6,22 L40,22 Q32,66 6,94", "M13,40 Q25,70 41,82", "M42,41 L96,36",
          "M60,5 Q62,62 92,95 L96,80", "M90,54 Q70,80 47,93", "M77,8 L87,18"],
    "论": ["M12,8 L22,18", "M5,38 L20,38 L20,84 L31,75", "M64,3 Q52,28 30,46",
          "M64,5 Q80,28 98,43", "M83,52 Q66,61 50,67",
          "M50,47 L50,89 Q50,95 58,95 L89,95 L91,83"],
    "坛": ["M6,35 L38,35", "M22,10 L22,82", "M4,89 L42,77", "M52,16 L90,16", "M44,40 L98,40",
          "M64,42 Q56,70 46,87 L86,81", "M78,63 L94,90"],
}

# Letter: (advance, strokes).
LATIN = {
    "T": (70, ["M2,18 C12,4 30,2 48,6 C64,9 78,8 92,0", "M47,6 C49,40 49,78 46,98",
               "M34,100 C40,97 52,97 60,100"]),
    "a": (62, ["M50,50 C42,38 18,40 12,64 C6,90 26,104 46,82",
               "M52,40 C50,60 48,80 50,92 C52,100 58,100 64,94"]),
    "v": (62, ["M2,46 C8,38 14,44 16,52 L32,98 L50,48 C52,42 56,40 62,40"]),
    "r": (48, ["M2,46 C8,38 14,44 14,52 L14,100", "M14,66 C20,48 30,40 46,42"]),
    "e": (58, ["M10,70 L52,66 C54,48 44,40 32,40 C14,40 6,56 6,70 C6,90 18,100 32,100 "
               "C42,100 50,96 56,88"]),
    "l": (40, ["M14,6 C18,-2 24,0 24,8 L22,86 C22,100 30,102 38,94"]),
}
WORD = "Tavrel"


def latin_word(text):
    """Paths of a word set from LATIN, and its width in letter units."""
    x, paths = 0, []
    for ch in text:
        advance, strokes = LATIN[ch]
        paths += [f'<path transform="translate({x},0)" d="{d}"/>' for d in strokes]
        x += advance
    return "".join(paths), x


def hanzi_row(text, size, gap):
    """Paths of characters set side by side, `size` pixels each; returns paths and width."""
    paths, x = [], 0.0
    k = size / 100
    for ch in text:
        body = "".join(f'<path d="{d}"/>' for d in HANZI[ch])
        paths.append(f'<g transform="translate({x:g},0) scale({k:g})">{body}</g>')
        x += size + gap
    return "".join(paths), x - gap


def pen(ref, stroke, width, nib, copies, dx=0.0, dy=0.0, extra=""):
    """A broad-nib pen: the strokes of `ref` drawn `copies` times along the nib's edge."""
    nx, ny = nib
    out = []
    for i in range(copies):
        t = -1 + 2 * i / (copies - 1) if copies > 1 else 0
        out.append(f'<use xlink:href="#{ref}" transform="translate({t * nx + dx:.2f},'
                   f'{t * ny + dy:.2f})" stroke="{stroke}" stroke-width="{width:g}"{extra}/>')
    return "".join(out)


def stroke_group(gid, body):
    return (f'<g id="{gid}" fill="none" stroke-linecap="round" stroke-linejoin="round">'
            f"{body}</g>")


# ---------------------------------------------------------------------------------------------
# Helpers


def svg(w, h, defs, body):
    return (HEADER + f'<svg xmlns="http://www.w3.org/2000/svg" '
            f'xmlns:xlink="http://www.w3.org/1999/xlink" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n<defs>\n{defs}\n</defs>\n{body}\n</svg>\n')


def vgrad(gid, stops, y1=0, y2=1, units=""):
    s = "".join(f'<stop offset="{o:g}" stop-color="{c}"/>' for o, c in stops)
    u = f' gradientUnits="{units}"' if units else ""
    return f'<linearGradient id="{gid}" x1="0" y1="{y1:g}" x2="0" y2="{y2:g}"{u}>{s}</linearGradient>'


def rgrad(gid, stops, cx=0.5, cy=0.5, r=0.5, units="", fx=None, fy=None):
    s = "".join(f'<stop offset="{o:g}" stop-color="{c}"/>' for o, c in stops)
    u = f' gradientUnits="{units}"' if units else ""
    f = f' fx="{fx:g}" fy="{fy:g}"' if fx is not None else ""
    return f'<radialGradient id="{gid}" cx="{cx:g}" cy="{cy:g}" r="{r:g}"{f}{u}>{s}</radialGradient>'


GOLD = [(0, "#fff2bc"), (0.45, "#e4b450"), (1, "#8c5a18")]
BRONZE = [(0, "#b88a42"), (0.5, "#6e4a1e"), (1, "#3a240c")]


def chamfer(x0, y0, x1, y1, c):
    return (f"M{x0 + c},{y0} L{x1 - c},{y0} L{x1},{y0 + c} L{x1},{y1 - c} L{x1 - c},{y1} "
            f"L{x0 + c},{y1} L{x0},{y1 - c} L{x0},{y0 + c} Z")


# ---------------------------------------------------------------------------------------------
# Launcher background, 1115 x 691. The window takes its shape from the picture's alpha, so the
# outline is drawn without smoothing: every pixel is either fully see-through or fully opaque.

BG_W, BG_H = 1115, 691
BROWSER = (370, 195, 675, 360)
CLOSE = (1050, 60, 36)

OUTLINE = ("M10,54 L24,54 L24,40 L40,40 L40,28 L60,16 L150,16 L190,5 L230,16 L320,16 L340,28 "
           "L340,40 L653,40 L670,26 L713,26 L733,11 L753,26 L796,26 L813,40 L1091,40 L1091,54 "
           "L1105,54 L1105,666 L1091,666 L1091,680 L747,680 L727,688 L687,688 L667,680 "
           "L24,680 L24,666 L10,666 Z")


def rivets():
    out = []
    spots = [(x, 46) for x in range(380, 640, 52)] + [(x, 46) for x in range(830, 1040, 52)]
    spots += [(x, 674) for x in range(60, 660, 60)] + [(x, 674) for x in range(770, 1080, 60)]
    spots += [(16, y) for y in range(100, 640, 60)] + [(1099, y) for y in range(140, 640, 60)]
    for x, y in spots:
        out.append(f'<circle cx="{x}" cy="{y}" r="2.6" fill="url(#rivet)" stroke="#1a0f06" '
                   f'stroke-width="0.8"/>')
    return "".join(out)


def scene():
    """Moonlit keep in an arched window, left of the browser."""
    x0, y0, x1, y1 = 42, 196, 338, 556
    cx, r = (x0 + x1) / 2, (x1 - x0) / 2
    arch = f"M{x0},{y1} L{x0},{y0 + r} A{r},{r} 0 0 1 {x1},{y0 + r} L{x1},{y1} Z"
    stars = "".join(
        f'<circle cx="{x}" cy="{y}" r="{s}" fill="#f4e6c0" opacity="{o}"/>'
        for x, y, s, o in [(80, 300, 1.2, 0.8), (120, 262, 0.9, 0.6), (160, 236, 1.4, 0.9),
                           (205, 290, 0.8, 0.5), (300, 330, 1.1, 0.7), (96, 360, 0.7, 0.5),
                           (140, 320, 1.0, 0.7), (310, 380, 0.8, 0.5), (70, 404, 1.0, 0.6),
                           (188, 250, 0.7, 0.5), (236, 226, 0.9, 0.6)])
    far = (f"M{x0},430 L70,404 L96,418 L132,372 L160,396 L186,380 L214,410 L252,364 L284,398 "
           f"L312,384 L{x1},402 L{x1},{y1} L{x0},{y1} Z")
    near = (f"M{x0},470 L80,452 L118,476 L170,446 L230,474 L280,458 L{x1},480 L{x1},{y1} "
            f"L{x0},{y1} Z")
    keep = ("M112,500 L112,420 L106,420 L106,408 L112,408 L112,412 L118,412 L118,408 L124,408 "
            "L124,412 L130,412 L130,408 L136,408 L136,420 L130,420 L130,446 L150,446 L150,392 "
            "L144,392 L158,356 L172,392 L166,392 L166,446 L186,446 L186,430 L182,430 L182,420 "
            "L188,420 L188,424 L194,424 L194,420 L200,420 L200,424 L206,424 L206,420 L212,420 "
            "L212,430 L208,430 L208,500 Z")
    windows = "".join(f'<rect x="{x}" y="{y}" width="3" height="6" fill="#ffb548"/>'
                      for x, y in [(119, 430), (156, 404), (156, 420), (195, 446), (124, 462)])
    bats = "".join(f'<path d="M{x},{y} q4,-4 8,0 q2,-3 4,0 q2,-3 4,0 q4,-4 8,0 q-6,0 -12,4 '
                   f'q-6,-4 -12,-4 z" fill="#0b0605"/>' for x, y in [(226, 318), (262, 344),
                                                                    (206, 352)])
    return f"""
<g clip-path="url(#archclip)">
  <path d="{arch}" fill="url(#sky)"/>
  {stars}
  <circle cx="262" cy="292" r="70" fill="url(#moonglow)"/>
  <circle cx="262" cy="292" r="34" fill="url(#moon)"/>
  <circle cx="250" cy="282" r="6" fill="#cbb88c" opacity="0.5"/>
  <circle cx="272" cy="304" r="8" fill="#cbb88c" opacity="0.4"/>
  <circle cx="262" cy="274" r="3" fill="#cbb88c" opacity="0.5"/>
  {bats}
  <path d="{far}" fill="#2a1414"/>
  <path d="{keep}" fill="#0c0707"/>
  {windows}
  <path d="{near}" fill="#120909"/>
  <rect x="{x0}" y="520" width="{x1 - x0}" height="36" fill="url(#mist)"/>
</g>
<path d="{arch}" fill="none" stroke="#0a0604" stroke-width="9"/>
<path d="{arch}" fill="none" stroke="url(#goldv)" stroke-width="5"/>
<path d="{arch}" fill="none" stroke="#fff0b8" stroke-width="0.8" opacity="0.6"/>
<path d="M{cx - 10},{y0 - 3} L{cx},{y0 - 13} L{cx + 10},{y0 - 3} L{cx},{y0 + 7} Z"
      fill="url(#gem)" stroke="#0a0604" stroke-width="1.5"/>"""


def browser_frame():
    x, y, w, h = BROWSER
    out = [f'<rect x="{x - 10}" y="{y - 10}" width="{w + 20}" height="{h + 20}" fill="#0a0604"/>',
           f'<rect x="{x - 8}" y="{y - 8}" width="{w + 16}" height="{h + 16}" '
           f'fill="url(#goldv)"/>',
           f'<rect x="{x - 7.5}" y="{y - 7.5}" width="{w + 15}" height="{h + 15}" fill="none" '
           f'stroke="#fff0b8" stroke-width="1" opacity="0.5"/>',
           f'<rect x="{x - 3}" y="{y - 3}" width="{w + 6}" height="{h + 6}" fill="#1a0e06"/>',
           f'<rect x="{x - 1}" y="{y - 1}" width="{w + 2}" height="{h + 2}" fill="#000"/>']
    for cx, cy in [(x - 6, y - 6), (x + w + 6, y - 6), (x - 6, y + h + 6), (x + w + 6, y + h + 6)]:
        out.append(f'<path d="M{cx - 9},{cy} L{cx},{cy - 9} L{cx + 9},{cy} L{cx},{cy + 9} Z" '
                   f'fill="url(#gem)" stroke="#0a0604" stroke-width="1.5"/>')
    return "".join(out)


def button_tray():
    return (f'<rect x="438" y="110" width="590" height="76" rx="3" fill="#0a0604"/>'
            f'<rect x="439.5" y="111.5" width="587" height="73" rx="2" fill="{TRAY}" '
            f'stroke="url(#goldv)" stroke-width="1.4"/>')


def close_socket():
    x, y, s = CLOSE
    cx, cy = x + s / 2, y + s / 2
    return (f'<circle cx="{cx}" cy="{cy}" r="31" fill="#0a0604"/>'
            f'<circle cx="{cx}" cy="{cy}" r="29" fill="url(#goldr)"/>'
            f'<circle cx="{cx}" cy="{cy}" r="27" fill="{TRAY}"/>')


def title():
    word, width = latin_word(WORD)
    k = 0.8
    x = 190 - width * k / 2
    return word, f"""
<g transform="translate({x:.1f},58) scale({k})">
  {pen("word", "#000", 8, (6, -4), 13, 3, 5)}
  {pen("word", "#2a1206", 7.5, (6, -4), 13)}
  {pen("word", "url(#goldword)", 2.4, (6, -4), 13)}
  {pen("word", "#fff8d8", 0.8, (2, -1.3), 5, -2.5, -1.5, ' opacity="0.55"')}
</g>"""


def divider(x0, x1, y):
    """A gold rule fading out to both ends, with a gem in its middle."""
    cx = (x0 + x1) / 2
    gid = f"rule{x0}_{y}"
    fade = (f'<linearGradient id="{gid}" x1="{x0}" y1="0" x2="{x1}" y2="0" '
            f'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#e4b450" '
            f'stop-opacity="0"/><stop offset="0.5" stop-color="#e4b450"/><stop offset="1" '
            f'stop-color="#e4b450" stop-opacity="0"/></linearGradient>')
    return (f"<defs>{fade}</defs>"
            f'<rect x="{x0}" y="{y - 0.8}" width="{x1 - x0}" height="1.6" fill="url(#{gid})"/>'
            f'<path d="M{cx - 10},{y} L{cx},{y - 7} L{cx + 10},{y} L{cx},{y + 7} Z" '
            f'fill="url(#gem)" stroke="#0a0604" stroke-width="1.2"/>'
            f'<circle cx="{cx - 18}" cy="{y}" r="2" fill="#e4b450"/>'
            f'<circle cx="{cx + 18}" cy="{y}" r="2" fill="#e4b450"/>')


def knotwork(x0, x1, y):
    """A running band of linked lozenges."""
    out = [f'<path d="M{x0},{y - 8} L{x1},{y - 8} M{x0},{y + 8} L{x1},{y + 8}" '
           f'stroke="#6e4a1e" stroke-width="1.2"/>']
    step = 24
    x = x0
    while x + step <= x1:
        out.append(f'<path d="M{x},{y} L{x + step / 2},{y - 6} L{x + step},{y} '
                   f'L{x + step / 2},{y + 6} Z" fill="none" stroke="#8c6428" stroke-width="1.3"/>')
        out.append(f'<circle cx="{x + step / 2}" cy="{y}" r="1.4" fill="#c89a48"/>')
        x += step
    return "".join(out)


def background():
    word, title_body = title()
    defs = f"""
{vgrad("field", [(0, "#24170f"), (0.5, "#1a110b"), (1, "#0e0905")])}
{vgrad("goldv", GOLD)}
{vgrad("goldword", GOLD, 0, 100, "userSpaceOnUse")}
{rgrad("goldr", [(0, "#8c5a18"), (0.8, "#e4b450"), (1, "#fff2bc")])}
{vgrad("bronze", BRONZE, 0, 691, "userSpaceOnUse")}
{rgrad("rivet", [(0, "#fff2bc"), (0.5, "#c89a48"), (1, "#5a3a12")], 0.4, 0.4, 0.6)}
{rgrad("gem", [(0, "#ff8a6a"), (0.45, "#b01c10"), (1, "#3c0604")], 0.4, 0.35, 0.7)}
{vgrad("sky", [(0, "#0c0a1c"), (0.55, "#3a1420"), (1, "#6a2418")])}
{rgrad("moon", [(0, "#fff8e0"), (0.7, "#f0dca8"), (1, "#d8bc80")], 0.45, 0.45, 0.55)}
<radialGradient id="moonglow" cx="0.5" cy="0.5" r="0.5"><stop offset="0.45" stop-color="#f8d890" stop-opacity="0.45"/><stop offset="1" stop-color="#f8d890" stop-opacity="0"/></radialGradient>
<radialGradient id="vignette" cx="0.55" cy="0.5" r="0.65"><stop offset="0.55" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.55"/></radialGradient>
<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#f8e0a0" stop-opacity="0.35"/><stop offset="1" stop-color="#f8e0a0" stop-opacity="0"/></radialGradient>
<linearGradient id="mist" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3a1a14" stop-opacity="0"/><stop offset="1" stop-color="#3a1a14" stop-opacity="0.8"/></linearGradient>
<clipPath id="archclip"><path d="M42,556 L42,344 A148,148 0 0 1 338,344 L338,556 Z"/></clipPath>
<filter id="grain" x="0" y="0" width="1" height="1">
  <feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2"/>
  <feColorMatrix type="matrix" values="0 0 0 0 0.55  0 0 0 0 0.38  0 0 0 0 0.22  0 0 0 -0.6 0.38"/>
</filter>
<filter id="mottle" x="0" y="0" width="1" height="1">
  <feTurbulence type="fractalNoise" baseFrequency="0.012" numOctaves="3"/>
  <feColorMatrix type="matrix" values="0 0 0 0 0.05  0 0 0 0 0.02  0 0 0 0 0.0  0 0 0 -1.2 0.75"/>
</filter>
<mask id="shape" maskUnits="userSpaceOnUse" x="0" y="0" width="{BG_W}" height="{BG_H}">
  <path d="{OUTLINE}" fill="#fff" shape-rendering="crispEdges"/>
</mask>
{stroke_group("word", word)}
"""
    body = f"""
<g mask="url(#shape)">
  <rect width="{BG_W}" height="{BG_H}" fill="url(#field)"/>
  <rect width="{BG_W}" height="{BG_H}" filter="url(#mottle)"/>
  <rect width="{BG_W}" height="{BG_H}" filter="url(#grain)"/>
  <rect width="{BG_W}" height="{BG_H}" fill="url(#vignette)"/>
  <ellipse cx="190" cy="100" rx="170" ry="70" fill="url(#halo)"/>
  {title_body}
  {divider(60, 320, 170)}
  {scene()}
  {divider(60, 320, 588)}
  {knotwork(382, 1034, 588)}
  <path d="M60,620 L320,620 M382,620 L1034,620" stroke="#3a240c" stroke-width="1"/>
  {knotwork(60, 320, 644)}
  {knotwork(382, 1034, 644)}
  {browser_frame()}
  {button_tray()}
  <path d="M720,40 L733,27 L746,40 L733,53 Z" fill="url(#gem)" stroke="#0a0604" stroke-width="1.5"/>
  {divider(470, 996, 80)}
  <path d="{OUTLINE}" fill="none" stroke="#0d0805" stroke-width="26"/>
  <path d="{OUTLINE}" fill="none" stroke="#d9b45a" stroke-width="21"/>
  <path d="{OUTLINE}" fill="none" stroke="url(#bronze)" stroke-width="19"/>
  <path d="{OUTLINE}" fill="none" stroke="#f0d490" stroke-width="9" opacity="0.25"/>
  <path d="{OUTLINE}" fill="none" stroke="#0a0604" stroke-width="4"/>
  {rivets()}
  {close_socket()}
</g>"""
    return svg(BG_W, BG_H, defs, body)


# ---------------------------------------------------------------------------------------------
# Launcher buttons. Skins are fully opaque; their corners repeat the floor they sit on.

LINKS = {"official": "官方网站", "recharge": "快速充值", "service": "客服中心", "forum": "游戏论坛"}
STATES = ("normal", "over", "down")


def link_skin(caption, state):
    w, h = 130, 60
    body_c = {"normal": [(0, "#8a2414"), (0.5, "#5e120a"), (1, "#360704")],
              "over": [(0, "#c23a1e"), (0.5, "#8a1e0e"), (1, "#4e0c06")],
              "down": [(0, "#2a0503"), (0.3, "#4a0c06"), (1, "#5a140a")]}[state]
    text_c = {"normal": GOLD,
              "over": [(0, "#ffffff"), (0.45, "#ffe08a"), (1, "#d09a3a")],
              "down": [(0, "#e8c478"), (0.5, "#b8862c"), (1, "#7a5014")]}[state]
    rim_c = {"normal": GOLD, "over": [(0, "#ffffff"), (0.5, "#f4cc70"), (1, "#a8701c")],
             "down": [(0, "#7a5014"), (0.5, "#b8862c"), (1, "#e8c478")]}[state]
    shift = 1 if state == "down" else 0
    size, gap = 20, 2
    row, row_w = hanzi_row(caption, size, gap)
    tx, ty = (w - row_w) / 2 + shift, (h - size) / 2 + shift
    glow = ('<ellipse cx="65" cy="30" rx="56" ry="20" fill="url(#glow)"/>'
            if state == "over" else "")
    sheen = ('<path d="M8,5 L122,5 L125,8 L125,24 Q65,18 5,24 L5,8 Z" fill="#fff" '
             'opacity="0.10"/>' if state != "down" else
             '<path d="M5,8 L8,5 L122,5 L125,8 L125,12 L5,12 Z" fill="#000" opacity="0.35"/>')
    defs = f"""
{vgrad("body", body_c)}
{vgrad("rim", rim_c)}
{vgrad("ink", text_c, 0, 100, "userSpaceOnUse")}
<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#ffb060" stop-opacity="0.35"/><stop offset="1" stop-color="#ffb060" stop-opacity="0"/></radialGradient>
{stroke_group("cap", row)}
"""
    body = f"""
<rect width="{w}" height="{h}" fill="{TRAY}"/>
<path d="{chamfer(1, 1, 129, 59, 8)}" fill="#050302"/>
<path d="{chamfer(2, 2, 128, 58, 7)}" fill="url(#rim)"/>
<path d="{chamfer(4, 4, 126, 56, 6)}" fill="#1a0804"/>
<path d="{chamfer(5, 5, 125, 55, 5)}" fill="url(#body)"/>
{sheen}
{glow}
<path d="M{9 + shift},{30 + shift} l3.5,-3.5 l3.5,3.5 l-3.5,3.5 z M{114 + shift},{30 + shift} l3.5,-3.5 l3.5,3.5 l-3.5,3.5 z"
      fill="url(#rim)"/>
<g transform="translate({tx:.2f},{ty:.2f})">
  <g transform="translate(0.8,1.2)">{pen_use("cap", size, "#000", 3.6, 0.55)}</g>
  {pen_use("cap", size, "#1e0602", 3.4)}
  {pen_use("cap", size, "url(#ink)", 1.9)}
</g>"""
    return svg(w, h, defs, body)


def pen_use(ref, size, stroke, width_px, opacity=1.0):
    """Strokes of `ref`, characters `size` pixels high, at a width in pixels."""
    op = f' opacity="{opacity:g}"' if opacity != 1.0 else ""
    return (f'<use xlink:href="#{ref}" stroke="{stroke}" '
            f'stroke-width="{width_px * 100 / size:.3f}"{op}/>')


def close_skin(state):
    s = 36
    gem = {"normal": [(0, "#d04a2a"), (0.5, "#8a1a0c"), (1, "#3a0604")],
           "over": [(0, "#ff8a5a"), (0.5, "#c8301a"), (1, "#5a0c06")],
           "down": [(0, "#6a1208"), (0.6, "#4a0a04"), (1, "#2a0402")]}[state]
    cross = {"normal": "#f0d89a", "over": "#ffffff", "down": "#c8a060"}[state]
    shift = 1 if state == "down" else 0
    c = 18 + shift * 0.5
    d = 5.5
    xs = f"M{c - d},{c - d} L{c + d},{c + d} M{c + d},{c - d} L{c - d},{c + d}"
    defs = f"""
{rgrad("gem", gem, 0.42, 0.38, 0.62)}
{vgrad("rim", GOLD if state != "down" else list(reversed([(1 - o, col) for o, col in GOLD])))}
"""
    body = f"""
<rect width="{s}" height="{s}" fill="{TRAY}"/>
<circle cx="18" cy="18" r="17.5" fill="#050302"/>
<circle cx="18" cy="18" r="16.5" fill="url(#rim)"/>
<circle cx="18" cy="18" r="13.5" fill="#1a0804"/>
<circle cx="18" cy="18" r="12.5" fill="url(#gem)"/>
<ellipse cx="18" cy="12" rx="8" ry="4" fill="#fff" opacity="{0.0 if state == 'down' else 0.18}"/>
<path d="{xs}" stroke="#1e0602" stroke-width="4.6" stroke-linecap="round"/>
<path d="{xs}" stroke="{cross}" stroke-width="2.4" stroke-linecap="round"/>"""
    return svg(s, s, defs, body)


# ---------------------------------------------------------------------------------------------
# Game window: title bar, logo, title-bar buttons. The bar is stretched sideways at run time,
# so it only changes from top to bottom; the buttons repeat its bands so that they sit in it.

BAR = [(0, "#9c2418"), (0.04, "#9c2418"), (0.05, "#8a0a06"), (0.5, "#800000"),
       (0.92, "#700000"), (0.93, "#4a0000"), (1, "#3a0000")]


def titlebar():
    w, h = 350, 30
    defs = vgrad("bar", BAR)
    body = (f'<rect width="{w}" height="{h}" fill="url(#bar)"/>'
            f'<rect y="1" width="{w}" height="1" fill="#c04a2a" opacity="0.35"/>')
    return svg(w, h, defs, body)


def logo():
    w, h = 146, 30
    word, _ = latin_word(WORD)
    k = 0.22
    x = 30
    defs = f"""
{vgrad("goldword", GOLD, 0, 100, "userSpaceOnUse")}
{rgrad("gem", [(0, "#ff8a6a"), (0.45, "#b01c10"), (1, "#3c0604")], 0.4, 0.35, 0.7)}
{vgrad("goldv", GOLD)}
{stroke_group("word", word)}
"""
    body = f"""
<path d="M15,3 L26,15 L15,27 L4,15 Z" fill="url(#goldv)" stroke="#2a0a04" stroke-width="1.2"/>
<path d="M15,7 L22,15 L15,23 L8,15 Z" fill="url(#gem)"/>
<path d="M15,8 L18,13 L15,12 L12,13 Z" fill="#fff" opacity="0.45"/>
<g transform="translate({x},3.5) scale({k})">
  {pen("word", "#2a0604", 12, (6, -4), 11, 2, 4)}
  {pen("word", "url(#goldword)", 4.5, (6, -4), 11)}
</g>"""
    return svg(w, h, defs, body)


GAME_GLYPHS = {
    "menu": '<path d="M9.5,10.5 H20.5 M9.5,15 H20.5 M9.5,19.5 H20.5"/>',
    "minimize": '<path d="M9.5,19.5 H20.5"/>',
    "maximize": '<path d="M9.5,9.5 H20.5 V20.5 H9.5 Z M9.5,11 H20.5"/>',
    "restore": '<path d="M12.5,9.5 H21.5 V17.5 M9.5,12.5 H18.5 V20.5 H9.5 Z M9.5,14 H18.5"/>',
    "exit": '<path d="M10,10 L20,20 M20,10 L10,20"/>',
}


def game_button(kind, state):
    s = 30
    hot = {"over": [(0, "#c43c22"), (1, "#7a1008")], "down": [(0, "#3a0402"), (1, "#6a0c06")]}
    if kind == "exit":
        hot["over"] = [(0, "#e8502c"), (1, "#961408")]
    ink = {"normal": "#f0dca8", "over": "#ffffff", "down": "#d8bc80"}[state]
    shift = 1 if state == "down" else 0
    defs = vgrad("bar", BAR)
    if state in hot:
        defs += vgrad("hot", hot[state])
    plate = ""
    if state == "over":
        plate = ('<rect x="2.5" y="3.5" width="25" height="23" rx="3" fill="url(#hot)" '
                 'stroke="#e8b860" stroke-width="1"/>'
                 '<rect x="4" y="5" width="22" height="8" rx="2" fill="#fff" opacity="0.12"/>')
    elif state == "down":
        plate = ('<rect x="2.5" y="3.5" width="25" height="23" rx="3" fill="url(#hot)" '
                 'stroke="#a87830" stroke-width="1"/>'
                 '<rect x="3" y="4" width="24" height="2" fill="#000" opacity="0.3"/>')
    glyph = GAME_GLYPHS[kind]
    width = 2.2 if kind == "exit" else 1.8
    body = f"""
<rect width="{s}" height="{s}" fill="url(#bar)"/>
<rect y="1" width="{s}" height="1" fill="#c04a2a" opacity="0.35"/>
{plate}
<g transform="translate({shift},{shift})" fill="none" stroke-linecap="square">
  <g transform="translate(0.6,0.8)" stroke="#2a0000" stroke-width="{width + 1.2:g}" opacity="0.8">{glyph}</g>
  <g stroke="{ink}" stroke-width="{width:g}">{glyph}</g>
</g>"""
    return svg(s, s, defs, body)


# ---------------------------------------------------------------------------------------------
# Icons: the program's 64 x 64 icon and the 16 x 16 tray icon, a gem-set "T" on a round shield.


def app_icon():
    s = 64
    _, strokes = LATIN["T"]
    t = "".join(f'<path d="{d}"/>' for d in strokes)
    defs = f"""
{rgrad("field", [(0, "#a82616"), (0.7, "#5a0c06"), (1, "#300402")], 0.45, 0.4, 0.6)}
{rgrad("rim", [(0, "#8c5a18"), (0.85, "#e4b450"), (1, "#fff2bc")])}
{vgrad("goldword", GOLD, 0, 100, "userSpaceOnUse")}
{stroke_group("t", t)}
"""
    k = 0.4
    body = f"""
<circle cx="32" cy="32" r="31" fill="#120604"/>
<circle cx="32" cy="32" r="29.5" fill="url(#rim)"/>
<circle cx="32" cy="32" r="25.5" fill="#1a0604"/>
<circle cx="32" cy="32" r="24.5" fill="url(#field)"/>
<ellipse cx="32" cy="19" rx="17" ry="8" fill="#fff" opacity="0.12"/>
<g transform="translate({32 - 47 * k:.2f},{33 - 50 * k:.2f}) scale({k})">
  {pen("t", "#200402", 11, (6, -4), 11, 2, 3)}
  {pen("t", "url(#goldword)", 4, (6, -4), 11)}
</g>"""
    return svg(s, s, defs, body)


def tray_icon():
    s = 16
    defs = f"""
{rgrad("field", [(0, "#c03018"), (1, "#5a0a04")], 0.4, 0.35, 0.7)}
"""
    body = """
<circle cx="8" cy="8" r="7.6" fill="#e4b450"/>
<circle cx="8" cy="8" r="6.2" fill="url(#field)"/>
<path d="M4,4.5 H12 V6.3 H9 V12.5 H7 V6.3 H4 Z" fill="#fff0b8" shape-rendering="crispEdges"/>"""
    return svg(s, s, defs, body)


# ---------------------------------------------------------------------------------------------


def pictures():
    yield "enter/background.svg", background()
    for state in STATES:
        yield f"enter/close-{state}.svg", close_skin(state)
        for name, caption in LINKS.items():
            yield f"enter/{name}-{state}.svg", link_skin(caption, state)
    yield "game/titlebar.svg", titlebar()
    yield "game/logo.svg", logo()
    for kind in GAME_GLYPHS:
        for state in STATES:
            yield f"game/{kind}-{state}.svg", game_button(kind, state)
    yield "game/tray.svg", tray_icon()
    yield "icon.svg", app_icon()


def main():
    for rel, text in pictures():
        path = ART / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
