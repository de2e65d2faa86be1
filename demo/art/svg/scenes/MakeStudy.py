#!/usr/bin/env python3
# Writes the study's scene drawings beside this file: the background Study.svg, the opened cabinet
# StudyCabinetOpen.svg, the foreground pieces StudyFront*.svg (each on the whole 1024 x 768 canvas,
# clear but for its piece) and Study.placement, where the objects lie in drawing order. The
# background's contact shadows are cast at the placed objects, so a changed placement is made here
# and the drawings written again: python3 MakeStudy.py [FOLDER]. The books and the grain are drawn
# from a fixed seed, so the same script writes the same drawings.
import random, math, os, sys
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
W, H = 1024, 768
INK = '#140c07'
R = random.Random(1887)

def svg(body, defs='', note=''):
    return ((f'<!-- {note} -->\n' if note else '') + f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
            f'<defs>\n{defs}\n</defs>\n{body}\n</svg>\n')

def lg(id, stops, x1=0, y1=0, x2=0, y2=1, units=''):
    s = ''.join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a is not None else '') + '/>'
                for o, c, *r in stops for a in [r[0] if r else None])
    u = f' gradientUnits="{units}"' if units else ''
    return f'<linearGradient id="{id}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>{s}</linearGradient>\n'

def rg(id, stops, cx=.5, cy=.5, r=.5, units='', fx=None, fy=None):
    s = ''.join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a is not None else '') + '/>'
                for o, c, *rr in stops for a in [rr[0] if rr else None])
    u = f' gradientUnits="{units}"' if units else ''
    f = f' fx="{fx}" fy="{fy}"' if fx is not None else ''
    return f'<radialGradient id="{id}" cx="{cx}" cy="{cy}" r="{r}"{f}{u}>{s}</radialGradient>\n'

def rect(x, y, w, h, fill, stroke=INK, sw=2, rx=0, extra=''):
    if isinstance(rx, str): rx, extra = 0, rx
    st = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ''
    r = f' rx="{rx}"' if rx else ''
    return f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}"{r} fill="{fill}"{st}{extra}/>\n'

def path(d, fill, stroke=INK, sw=2, extra=''):
    st = f' stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round"' if stroke else ''
    return f'<path d="{d}" fill="{fill}"{st}{extra}/>\n'

def ell(cx, cy, rx, ry, fill, stroke=INK, sw=2, extra=''):
    st = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ''
    return f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}"{st}{extra}/>\n'

def line(x1, y1, x2, y2, stroke, sw=1, extra=''):
    return f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{stroke}" stroke-width="{sw}"{extra}/>\n'

def shade(c, k):
    c = c.lstrip('#'); r, g, b = (int(c[i:i+2], 16) for i in (0, 2, 4))
    f = lambda v: max(0, min(255, int(v * k if k < 1 else v + (255 - v) * (k - 1))))
    return '#%02x%02x%02x' % (f(r), f(g), f(b))

# ---------------------------------------------------------------- shared defs
DEFS = ''
DEFS += lg('wallpaper', [(0, '#2a3a2f'), (1, '#1d2a22')])
DEFS += lg('wainscot', [(0, '#4a2c19'), (1, '#2e1a0e')])
DEFS += lg('panelIn', [(0, '#3a2213'), (1, '#56331c')])
DEFS += lg('floor', [(0, '#2c1a0e'), (1, '#4a2c17')])
DEFS += lg('sky', [(0, '#0b1226'), (.6, '#1f3050'), (1, '#2f4660')])
DEFS += rg('moonGlow', [(0, '#e8eef5', .9), (.25, '#b8c8dc', .45), (1, '#7f97b8', 0)])
DEFS += lg('drape', [(0, '#3a0c10'), (.18, '#7a1d22'), (.32, '#4a1015'), (.5, '#84232a'), (.68, '#4a1015'), (.84, '#7a1d22'), (1, '#340a0e')], 0, 0, 1, 0)
DEFS += lg('woodV', [(0, '#2c180c'), (.5, '#5a341b'), (1, '#2c180c')], 0, 0, 1, 0)
DEFS += lg('woodH', [(0, '#5d371d'), (1, '#331c0e')])
DEFS += lg('shelfBack', [(0, '#170d07'), (1, '#2a170c')])
DEFS += lg('deskTop', [(0, '#4b2614'), (1, '#6e3a1d')])
DEFS += lg('deskFront', [(0, '#4a2413'), (1, '#2a130a')])
DEFS += lg('marble', [(0, '#5b5550'), (1, '#3a3532')])
DEFS += lg('brass', [(0, '#e6c46a'), (.5, '#a97a2c'), (1, '#5e4016')])
DEFS += lg('brassH', [(0, '#6b4a1a'), (.5, '#d9b45a'), (1, '#6b4a1a')], 0, 0, 1, 0)
DEFS += lg('gilt', [(0, '#d8b25a'), (.5, '#8a6224'), (1, '#c9a04a')])
DEFS += rg('fireGlow', [(0, '#ffb24a', .75), (.35, '#e0641e', .35), (1, '#a0300a', 0)])
DEFS += rg('fireCore', [(0, '#fff2b0'), (.4, '#ffb03a'), (1, '#c2410e')], .5, .8, .6)
DEFS += rg('vignette', [(0, '#000', 0), (.6, '#000', .05), (1, '#000', .6)], .55, .45, .75)
DEFS += lg('rug', [(0, '#4a1216'), (1, '#6a1a1e')])
DEFS += rg('shadow', [(0, '#000', .55), (1, '#000', 0)])
DEFS += lg('moonBeam', [(0, '#a8bfe0', .16), (1, '#a8bfe0', 0)], 0, 0, 1, 1)
DEFS += lg('cabinet', [(0, '#3e2212'), (1, '#24130a')], 0, 0, 1, 0)
DEFS += lg('glass', [(0, '#1c2a2c'), (.5, '#0d1517'), (1, '#24363a')], 0, 0, 1, 1)
DEFS += '<filter id="blur4" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="4"/></filter>\n'
DEFS += '<filter id="blur10" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="10"/></filter>\n'
DEFS += '<filter id="blur2" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="1.6"/></filter>\n'
# damask wallpaper pattern
DEFS += ('<pattern id="damask" width="48" height="64" patternUnits="userSpaceOnUse">'
         '<rect width="48" height="64" fill="none"/>'
         '<path d="M24 6 C32 16 34 24 24 32 C14 24 16 16 24 6 Z M24 32 C30 40 30 50 24 58 C18 50 18 40 24 32 Z" fill="#3a4c3c" opacity=".55"/>'
         '<path d="M0 32 C6 26 10 30 8 36 C6 40 2 40 0 38 M48 32 C42 26 38 30 40 36 C42 40 46 40 48 38" fill="none" stroke="#3a4c3c" stroke-width="2" opacity=".55"/>'
         '<circle cx="24" cy="32" r="2.5" fill="#5a6a4a" opacity=".6"/>'
         '</pattern>\n')
# rug pattern
DEFS += ('<pattern id="rugPat" width="40" height="20" patternUnits="userSpaceOnUse">'
         '<path d="M0 10 L20 0 L40 10 L20 20 Z" fill="#7a2428" stroke="#3a0c0e" stroke-width="1.2"/>'
         '<circle cx="20" cy="10" r="3" fill="#b08a3e" opacity=".7"/></pattern>\n')

BOOK_COLS = ['#7a2426', '#8a3a24', '#2a5a3e', '#3a6048', '#5a4028', '#7a5028', '#2a3a5e', '#8a6e34', '#642a40',
             '#3e4e36', '#9a6030', '#5e1c1c', '#7e6644', '#34445a', '#b09a6a', '#4a3a5a']

def book(x, y, w, h, col, lean=0):
    """A book standing with its bottom-left at (x, y+h)."""
    out = ''
    g = f'<g transform="rotate({lean} {x + (w if lean > 0 else 0):.1f} {y + h:.1f})">'
    out += g
    out += rect(x, y, w, h, col, INK, 1.5, 1.5)
    out += rect(x + 1.5, y + 1.5, w * .35, h - 3, shade(col, 1.18), None)
    out += rect(x + w * .65, y + 1.5, w * .33, h - 3, shade(col, .7), None)
    band = '#b9964a' if R.random() < .7 else '#8a7a5a'
    for by in (y + h * .12, y + h * .82):
        out += rect(x + 1, by, w - 2, 3, band, None)
    if w > 13 and R.random() < .6:
        out += rect(x + 3, y + h * .35, w - 6, h * .18, shade(col, .6), None)
        out += line(x + 4, y + h * .44, x + w - 4, y + h * .44, '#c8a85a', 1)
    out += '</g>\n'
    return out

def book_row(x0, x1, ybot, hmax, gaps=()):
    """Books along a shelf from x0 to x1 with their bottoms at ybot, skipping gaps (x, x)."""
    out = ''
    x = x0
    while x < x1 - 8:
        gap = next((g for g in gaps if g[0] < x + 12 and x < g[1]), None)
        if gap:
            x = max(x, gap[1]) + 2
            continue
        r = R.random()
        if r < .05 and min([g[0] for g in gaps if g[0] >= x] + [x1]) - x > 70:
            # a stack lying flat
            yy = ybot
            ww = R.randint(52, 68)
            for i in range(R.randint(2, 4)):
                hh = R.randint(9, 14)
                dx = R.randint(-3, 3)
                out += rect(x + dx, yy - hh, ww, hh, R.choice(BOOK_COLS), INK, 1.5, 1.5)
                out += line(x + dx + 3, yy - hh / 2, x + dx + ww - 3, yy - hh / 2, '#c8a85a', 1, ' opacity=".6"')
                yy -= hh
            x += ww + 4
            continue
        w = R.randint(10, 22)
        nxt = min([g[0] for g in gaps if g[0] >= x] + [x1])
        w = min(w, nxt - x)
        if w < 6:
            x = nxt
            continue
        h = R.randint(int(hmax * .68), hmax)
        lean = 0
        if r > .93:
            lean = R.choice([8, 12, -8])
            w = min(w, 16)
        out += book(x, ybot - h, w, h, R.choice(BOOK_COLS), lean)
        x += w + (6 if lean else 0) + (1 if R.random() < .3 else 0)
    return out

def shelf_shadow(x, y, w):
    return rect(x, y, w, 10, 'url(#shadowDown)', None)
DEFS += lg('shadowDown', [(0, '#000', .6), (1, '#000', 0)])
DEFS += lg('shadowUp', [(0, '#000', 0), (1, '#000', .5)])

# The game's interface covers the bottom of the frame (below y 624 here, below 568 in its middle
# from x 268 to 756): whatever the player looks for lies above it, so the desk stands raised by
# DESK_RISE before the bookcase, the hem of the left drape pools higher by DRAPE_RISE, and the side
# table stands by the hearth, before the fender.
DESK_RISE = 112
DRAPE_RISE = 70

def raised(body, rise):
    return f'<g transform="translate(0 {-rise})">{body}</g>\n'

# ---------------------------------------------------------------- placements
# name, left, top, width, height, angle; ('OCCLUDER', name); ('FIGURE', name, left, top, width, height,
# angle): a piece of the scene that is no object to find (the candle's flame, the cat)
PLACES = [
    ('SkullPaperweight', 402, 84, 84, 84, 0),
    ('Hourglass', 300, 182, 70, 108, 0),
    ('ChessKnight', 478, 200, 62, 90, 0),
    ('Compass', 330, 342, 72, 72, -8),
    ('OCCLUDER', 'StudyFrontShelf'),
    ('BrassKey', 432, 376, 88, 41, 0),
    ('Candlestick', 674, 190, 68, 130, 0),
    ('PocketWatch', 824, 241, 60, 77, 0),
    ('Rose', 90, 378, 63, 114, -80),
    ('Scroll', 0, 556, 112, 60, -4),
    ('OCCLUDER', 'StudyFrontDrape'),
    ('Screwdriver', 770, 556, 84, 84, -45),
    ('OCCLUDER', 'StudyFrontFender'),
    ('Inkwell', 152, 434, 84, 76, 0),
    ('Quill', 326, 444, 66, 108, 72),
    ('SealedLetter', 404, 470, 106, 77, -7),
    ('MagnifyingGlass', 506, 448, 90, 90, 0),
    ('OCCLUDER', 'StudyFrontBooks'),
    ('Spectacles', 306, 436, 100, 44, -4),
    ('Teapot', 860, 505, 118, 85, 0),
    ('Pipe', 930, 546, 90, 56, 0),
    ('Coin', 586, 516, 34, 34, 0),
    ('Coin', 214, 366, 32, 32, 0),
    ('Coin', 224, 524, 33, 33, 12),
    ('FIGURE', 'CandleFlame', 694, 162, 28, 45, 0),
    ('FIGURE', 'Cat', 927, 48, 75, 112, 0),
]

def rot_corners(l, t, w, h, a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return [(l + dx * c - dy * s, t + dx * s + dy * c) for dx, dy in ((0, 0), (w, 0), (w, h), (0, h))]

def contact_shadows():
    """Soft shadows under the placed objects, where they rest."""
    out = ''
    for p in PLACES:
        if p[0] in ('OCCLUDER', 'FIGURE'): continue
        n, l, t, w, h, a = p
        cs = rot_corners(l, t, w, h, a)
        xs = [c[0] for c in cs]; ys = [c[1] for c in cs]
        cx = (min(xs) + max(xs)) / 2; by = max(ys)
        rx = (max(xs) - min(xs)) * .42
        flat = n in ('Coin', 'Scroll', 'SealedLetter', 'Quill', 'Spectacles', 'BrassKey', 'Screwdriver', 'Rose', 'MagnifyingGlass', 'Pipe')
        if flat:
            out += ell(cx + 4, (min(ys) + max(ys)) / 2 + 6, rx * 1.05, (max(ys) - min(ys)) * .38, 'url(#shadow)', None, 0, ' opacity=".75"')
        else:
            out += ell(cx + 6, by - 3, rx, 7, 'url(#shadow)', None, 0, ' opacity=".9"')
    return out

# ---------------------------------------------------------------- background pieces
def walls():
    o = rect(0, 0, W, 540, 'url(#wallpaper)', None)
    o += rect(0, 0, W, 540, 'url(#damask)', None)
    # crown moulding
    o += rect(0, 0, W, 22, 'url(#woodH)', INK, 2)
    o += rect(0, 22, W, 5, '#1a0e07', None)
    # chair rail and wainscot
    o += rect(0, 396, W, 144, 'url(#wainscot)', INK, 2)
    o += rect(0, 392, W, 10, '#6a3f20', INK, 2)
    o += line(0, 395, W, 395, '#9a6a3a', 1.2, ' opacity=".7"')
    for x in range(-10, W, 96):
        o += rect(x + 10, 414, 76, 100, 'url(#panelIn)', INK, 1.5, 2)
        o += rect(x + 16, 420, 64, 88, 'none', '#1e1009', 1.5, 2)
        o += line(x + 17, 421, x + 79, 421, '#7a4c28', 1, ' opacity=".6"')
    # skirting
    o += rect(0, 522, W, 20, '#24140a', INK, 2)
    o += line(0, 524, W, 524, '#6a4020', 1)
    return o

def floor():
    o = rect(0, 540, W, 228, 'url(#floor)', None)
    vx, vy = 512, -380
    for i in range(-14, 30):
        x = i * 44
        # board seam from the wall line towards the viewer
        t = (768 - vy) / (540 - vy)
        o += line(x, 540, vx + (x - vx) * t, 768, '#1a0e06', 1.6)
        o += line(x + 2, 540, vx + (x + 2 - vx) * t + 2, 768, '#5a3a20', .8, ' opacity=".5"')
    for k in range(70):
        x = R.uniform(0, W); y = R.uniform(548, 766)
        o += line(x, y, x + R.uniform(8, 30) * (1 if x > 512 else -1) * .2, y + R.uniform(6, 18), '#1a0e06', .8, ' opacity=".45"')
    o += rect(0, 540, W, 18, 'url(#shadowDown)', None, 0, ' opacity=".7"')
    return o

def window():
    o = ''
    # moonbeam on the floor
    o += path('M60 402 L230 402 L520 768 L140 768 Z', 'url(#moonBeam)', None)
    # frame recess
    o += path('M34 400 L34 160 A106 106 0 0 1 246 160 L246 400 Z', '#1a0f08', INK, 3)
    o += path('M46 396 L46 164 A94 94 0 0 1 234 164 L234 396 Z', 'url(#sky)', INK, 2)
    # clouds and moon
    o += '<g clip-path="url(#winClip)">\n'
    o += ell(168, 132, 60, 60, 'url(#moonGlow)', None)
    o += ell(168, 132, 20, 20, '#e9ecde', '#9aa6b0', 1.5)
    o += ell(162, 127, 4, 3, '#c8ccc0', None) + ell(175, 139, 5, 3.5, '#ccd0c4', None)
    for cx, cy, rx, ry, op in ((110, 180, 70, 14, .55), (200, 158, 50, 10, .5), (90, 230, 60, 12, .5), (190, 250, 80, 16, .45)):
        o += ell(cx, cy, rx, ry, '#56698a', None, 0, f' opacity="{op}" filter="url(#blur4)"')
    # far rooftops of the village
    o += path('M40 360 L62 340 L84 352 L84 330 L96 330 L96 346 L120 322 L150 344 L176 328 L200 346 L222 334 L240 350 L240 400 L40 400 Z', '#0d121c', None)
    for x, y in ((70, 356), (140, 350), (206, 360)):
        o += rect(x, y, 5, 6, '#d9a441', None, 0, ' opacity=".8"')
    for k in range(90):
        x = R.uniform(40, 240); y = R.uniform(50, 396); l = R.uniform(10, 24)
        o += line(x, y, x - l * .28, y + l, '#b9c8e0', .9, f' opacity="{R.uniform(.25, .55):.2f}"')
    o += '</g>\n'
    for k in range(40):
        x = R.uniform(50, 230); y = R.uniform(90, 390)
        o += ell(x, y, 1.4, 2, '#dfe8f5', None, 0, f' opacity="{R.uniform(.3, .6):.2f}"')
    # glass sheen and drops
    o += path('M56 180 L110 120 L120 132 L64 196 Z', '#ffffff', None, 0, ' opacity=".06"')
    # mullions
    o += rect(136, 70, 8, 326, '#2a170b', INK, 1.5)
    o += rect(46, 258, 188, 8, '#2a170b', INK, 1.5)
    o += path('M46 164 A94 94 0 0 1 234 164', 'none', '#2a170b', 8)
    o += path('M46 164 A94 94 0 0 1 234 164', 'none', INK, 1.5)
    # sill
    o += rect(24, 396, 232, 12, 'url(#woodH)', INK, 2)
    o += line(26, 398, 254, 398, '#b0805a', 1, ' opacity=".6"')
    o += rect(30, 408, 220, 10, 'url(#shadowDown)', None)
    return o

def drapes():
    o = ''
    # rod
    o += rect(0, 44, 280, 7, 'url(#brass)', INK, 1.5, 3)
    o += ell(274, 47, 8, 8, 'url(#brass)', INK, 1.5)
    # left drape, tied back, pooling on the floor
    o += path('M0 50 L70 50 C66 150 74 250 62 330 C54 360 60 420 78 470 C92 510 96 540 92 560 L0 560 Z', 'url(#drape)', INK, 2.5)
    o += path('M20 60 C24 160 18 260 26 330 C30 400 34 480 28 556', 'none', '#2a080b', 2, ' opacity=".8"')
    o += path('M46 60 C48 160 42 260 46 330 C52 420 66 500 62 556', 'none', '#a8343a', 1.5, ' opacity=".5"')
    # right drape
    o += path('M198 50 L276 50 L276 560 L214 560 C208 520 216 480 226 440 C236 400 226 360 216 330 C206 250 212 150 198 50 Z', 'url(#drape)', INK, 2.5)
    o += path('M238 60 C236 160 238 260 232 330 C228 420 238 500 236 556', 'none', '#2a080b', 2, ' opacity=".8"')
    o += path('M258 60 C260 180 258 300 256 556', 'none', '#a8343a', 1.5, ' opacity=".45"')
    # tie-backs
    for x, y in ((64, 330), (218, 330)):
        o += path(f'M{x - 16} {y - 6} Q{x} {y + 8} {x + 16} {y - 6} L{x + 16} {y + 2} Q{x} {y + 16} {x - 16} {y + 2} Z', '#b08a3e', INK, 1.5)
        o += path(f'M{x - 3} {y + 8} L{x - 8} {y + 34} L{x + 8} {y + 34} L{x + 3} {y + 8} Z', '#9a7430', INK, 1.5)
    # moon rim-light on the drapes' inner edges
    o += path('M70 52 C66 150 74 250 62 330', 'none', '#9ab0d0', 2, ' opacity=".35"')
    o += path('M200 52 C212 150 206 250 216 330', 'none', '#9ab0d0', 2, ' opacity=".35"')
    return o

def bookcase():
    o = ''
    x0, x1 = 280, 548
    o += rect(x0 - 6, 26, x1 - x0 + 12, 18, 'url(#woodH)', INK, 2)       # cornice
    o += rect(x0 - 10, 20, x1 - x0 + 20, 8, '#5a341b', INK, 2)
    o += rect(x0, 44, x1 - x0, 496, '#2a170c', INK, 2)                      # carcass
    o += rect(x0 + 14, 44, x1 - x0 - 28, 386, 'url(#shelfBack)', None)
    # side posts
    o += rect(x0, 44, 14, 496, 'url(#woodV)', INK, 2)
    o += rect(x1 - 14, 44, 14, 496, 'url(#woodV)', INK, 2)
    shelves = [(168, 'a'), (292, 'b'), (414, 'c')]
    for y, _ in shelves:
        o += rect(x0 + 14, y, x1 - x0 - 28, 12, 'url(#woodH)', INK, 1.5)
        o += line(x0 + 15, y + 2, x1 - 15, y + 2, '#8a5a30', 1, ' opacity=".7"')
    # books (gaps where objects stand)
    # a back row of books, deeper in the shelf and darker, behind the front row
    for yb, hm in ((168, 104), (292, 102), (414, 98)):
        o += book_row(x0 + 15, x1 - 15, yb - 2, hm)
        o += rect(x0 + 14, yb - 112, x1 - x0 - 28, 112, '#0a0604', None, 0, ' opacity=".45"')
    o += book_row(x0 + 15, x1 - 15, 168, 98, gaps=((488, 534),))
    o += book_row(x0 + 15, x1 - 15, 292, 96, gaps=((364, 396),))
    o += book_row(x0 + 15, x1 - 15, 414, 92, gaps=((296, 324),))
    # decoys on the shelves
    o += jar(440, 130, 26, 38, '#3e5a48')
    o += jar(408, 380, 20, 32, '#6a4a2a')
    o += pawn(372, 292, '#e8dcc0') + pawn(390, 292, '#2a1e16') + pawn(456, 292, '#e8dcc0')
    o += bottle(300, 414, '#2a4a3a') + box(434, 414, 60, 18, '#5a2a1a')
    o += globe(512, 168)
    for y, _ in shelves:
        o += rect(x0 + 14, y + 12, x1 - x0 - 28, 12, 'url(#shadowDown)', None, 0, ' opacity=".8"')
    o += rect(x0 + 14, 44, x1 - x0 - 28, 16, 'url(#shadowDown)', None, 0, ' opacity=".8"')
    # base cupboard
    o += rect(x0 + 14, 430, x1 - x0 - 28, 106, '#3a2011', INK, 1.5)
    for dx in (0, 1):
        bx = x0 + 20 + dx * 122
        o += rect(bx, 436, 114, 94, 'url(#panelIn)', INK, 1.5, 2)
        o += rect(bx + 8, 444, 98, 78, 'none', '#1e1009', 1.5, 2)
        o += ell(bx + (108 if dx == 0 else 6), 484, 3.5, 3.5, 'url(#brass)', INK, 1)
    return o

def pawn(x, yb, col):
    o = ell(x, yb - 3, 9, 3.5, col, INK, 1.5)
    o += path(f'M{x - 7} {yb - 4} Q{x - 3} {yb - 14} {x - 4} {yb - 20} L{x + 4} {yb - 20} Q{x + 3} {yb - 14} {x + 7} {yb - 4} Z', col, INK, 1.5)
    o += ell(x, yb - 25, 6, 6, col, INK, 1.5)
    return o

def bottle(x, yb, col):
    o = path(f'M{x} {yb} L{x} {yb - 40} Q{x} {yb - 50} {x + 8} {yb - 54} L{x + 8} {yb - 66} L{x + 14} {yb - 66} L{x + 14} {yb - 54} Q{x + 22} {yb - 50} {x + 22} {yb - 40} L{x + 22} {yb} Z', col, INK, 1.5)
    o += rect(x + 3, yb - 36, 4, 30, '#ffffff', None, 0, ' opacity=".2"')
    o += rect(x + 2, yb - 30, 18, 14, '#d8c8a0', INK, 1)
    o += rect(x + 7, yb - 72, 8, 7, '#6a4a2a', INK, 1)
    return o

def box(x, yb, w, h, col):
    o = rect(x, yb - h, w, h, col, INK, 1.5, 2)
    o += rect(x - 2, yb - h - 4, w + 4, 6, shade(col, 1.2), INK, 1.5, 2)
    o += rect(x + w / 2 - 4, yb - h + 4, 8, 6, 'url(#brass)', INK, 1)
    return o

def globe(x, yb):
    o = path(f'M{x - 14} {yb} L{x + 14} {yb} L{x + 6} {yb - 8} L{x - 6} {yb - 8} Z', '#3a2011', INK, 1.5)
    o += rect(x - 2, yb - 16, 4, 9, 'url(#brassH)', INK, 1)
    o += ell(x, yb - 38, 20, 20, '#8a7a50', INK, 1.8)
    o += path(f'M{x - 12} {yb - 48} q6 -4 10 2 q4 8 -2 12 q-8 2 -8 -6 Z M{x + 4} {yb - 36} q8 -2 10 6 q-2 8 -8 6 Z', '#4a5a34', None)
    o += path(f'M{x - 24} {yb - 38} A24 24 0 0 0 {x + 24} {yb - 38}', 'none', '#b08a3e', 2)
    return o

def study_door(x0=556, x1=622, top=132, foot=540):
    """The narrow jib door to the hallway between the bookcase and the mantel, papered like the
    wall and standing ajar: the lamplit hallway shows through the gap on the latch side."""
    o = ''
    w = x1 - x0
    # architrave, the opening, and the hallway's light beyond it
    o += rect(x0 - 6, top - 8, w + 12, foot - top + 8, '#2c180c', INK, 2)
    o += rect(x0, top, w, foot - top, '#d9a44a', INK, 1.5)
    o += rect(x0, top, w, foot - top, 'url(#doorLight)', None)
    o += path(f'M{x0 + w * .55:.1f} {foot} L{x1} {foot} L{x1 + 30} 600 L{x0 + w * .4:.1f} 600 Z', '#e8b060', None, 0, ' opacity=".22" filter="url(#blur4)"')
    # the leaf, swung a little into the hallway about its hinges on the left
    lw = w * .72
    o += path(f'M{x0} {top} L{x0 + lw:.1f} {top + 6} L{x0 + lw:.1f} {foot - 4} L{x0} {foot} Z', 'url(#wallpaper)', INK, 2)
    o += path(f'M{x0} {top} L{x0 + lw:.1f} {top + 6} L{x0 + lw:.1f} {foot - 4} L{x0} {foot} Z', 'url(#damask)', None)
    # the wainscot and skirting carried across it, as a jib door hides in the wall
    o += path(f'M{x0} 396 L{x0 + lw:.1f} 398 L{x0 + lw:.1f} {foot - 4} L{x0} {foot} Z', 'url(#wainscot)', INK, 1.5)
    o += path(f'M{x0} 392 L{x0 + lw:.1f} 394 L{x0 + lw:.1f} 403 L{x0} 402 Z', '#6a3f20', INK, 1.5)
    o += path(f'M{x0 + 5} 416 L{x0 + lw - 5:.1f} 418 L{x0 + lw - 5:.1f} 508 L{x0 + 5} 510 Z', 'url(#panelIn)', INK, 1.2)
    o += path(f'M{x0} 522 L{x0 + lw:.1f} 521 L{x0 + lw:.1f} {foot - 4} L{x0} {foot} Z', '#24140a', INK, 1.5)
    # its edge catching the light, the brass pull and the shadow it throws into the room
    o += line(x0 + lw + 1, top + 7, x0 + lw + 1, foot - 5, '#ffd890', 2, ' opacity=".8"')
    o += ell(x0 + lw - 7, 346, 3.5, 3.5, 'url(#brass)', INK, 1)
    o += rect(x0, top, lw, foot - top, '#000', None, 0, ' opacity=".18"')
    o += line(x0 - 6, top - 8, x1 + 6, top - 8, '#8a5a30', 1.2, ' opacity=".7"')
    return o

def fire_irons(x, yb):
    o = ell(x, yb - 2, 18, 5, '#2a1e16', INK, 1.5)
    o += rect(x - 2, yb - 130, 4, 128, 'url(#brassH)', INK, 1)
    o += rect(x - 18, yb - 132, 36, 5, 'url(#brass)', INK, 1)
    o += line(x - 14, yb - 128, x - 20, yb - 20, '#1a1410', 3)         # poker
    o += path(f'M{x - 20} {yb - 20} l-4 6 l6 2', 'none', '#1a1410', 3)
    o += line(x + 12, yb - 128, x + 16, yb - 30, '#1a1410', 3)         # shovel
    o += path(f'M{x + 8} {yb - 30} L{x + 26} {yb - 30} L{x + 24} {yb - 8} L{x + 10} {yb - 8} Z', '#2a221c', INK, 1.5)
    for hx in (x - 14, x + 12):
        o += ell(hx, yb - 136, 5, 5, 'url(#brass)', INK, 1)
    o += line(x - 13, yb - 126, x - 19, yb - 30, '#5a4a3a', 1, ' opacity=".6"')
    return o

def log_basket(x, y):
    o = ell(x + 60, y + 86, 70, 10, 'url(#shadow)', None)
    for k in range(4):
        lx = x + 6 + k * 26
        o += path(f'M{lx} {y + 20} L{lx + 8} {y - 20 + (k % 2) * 8} L{lx + 22} {y - 16 + (k % 2) * 8} L{lx + 18} {y + 20} Z', '#5a3a22', INK, 1.5)
        o += ell(lx + 15, y - 18 + (k % 2) * 8, 7, 4, '#b08a5a', INK, 1.2)
    o += path(f'M{x} {y + 10} L{x + 120} {y + 10} L{x + 110} {y + 84} L{x + 10} {y + 84} Z', '#6a4a24', INK, 2)
    for k in range(1, 6):
        o += line(x + 3, y + 10 + k * 12, x + 117, y + 10 + k * 12, '#3a2410', 1.5)
    for k in range(1, 8):
        o += line(x + k * 15, y + 10, x + 4 + k * 13.8, y + 84, '#8a6a3a', 1.2, ' opacity=".6"')
    o += path(f'M{x + 20} {y + 10} Q{x + 60} {y - 40} {x + 100} {y + 10}', 'none', '#4a3018', 4)
    return o

def desk_clutter():
    """What lies on the desk besides the objects, raised with it."""
    o = ''
    # candle stub in a saucer, a letter opener, scattered papers
    o += ell(560, 628, 18, 5, '#b08a3e', INK, 1.5)
    o += rect(554, 600, 12, 26, '#e8dcc0', INK, 1.5, 2)
    o += path('M560 600 q-2 -6 0 -10', 'none', '#3a2a1a', 1.2)
    o += path('M214 650 L300 640 L302 644 L218 656 Z', '#c8ccd0', INK, 1.2)
    o += rect(200, 646, 18, 8, 'url(#brass)', INK, 1, ' transform="rotate(-7 209 650)"')
    o += path('M470 590 L530 598 L524 626 L466 618 Z', '#e4dcc0', INK, 1.2)
    o += path('M476 598 L520 604 M475 606 L519 612 M474 613 L500 616', 'none', '#6a5a40', .8)
    o += path('M150 628 L200 632 L196 660 L146 656 Z', '#d8ccaa', INK, 1.2)
    return raised(o, DESK_RISE)

def mantel_more():
    o = ''
    # a brass bell and a small china figure
    o += path('M716 318 Q716 300 726 296 Q736 300 736 318 Z', 'url(#brass)', INK, 1.5) + ell(726, 293, 3, 3, 'url(#brass)', INK, 1)
    o += path('M654 318 L654 300 Q654 294 660 294 L666 294 Q672 294 672 300 L672 318 Z', '#d8d0c0', INK, 1.5)
    o += ell(663, 287, 6, 7, '#d8d0c0', INK, 1.5) + ell(663, 304, 2.5, 2.5, '#6a1a1a', None)
    return o

def jar(x, y, w, h, col):
    o = rect(x, y, w, h, col, INK, 1.5, 4)
    o += rect(x + 3, y - 6, w - 6, 7, '#8a6a3a', INK, 1.5, 1)
    o += rect(x + 3, y + 6, 4, h - 12, '#ffffff', None, 0, ' opacity=".18"')
    o += rect(x + 4, y + h * .35, w - 8, h * .3, '#d8c8a0', INK, 1)
    return o

def fireplace():
    o = ''
    # glow on the wall around
    o += ell(770, 440, 230, 170, 'url(#fireGlow)', None, 0, ' opacity=".55"')
    # surround
    o += rect(650, 330, 240, 212, 'url(#marble)', INK, 2.5)
    for k in range(14):
        x = R.uniform(656, 884); y = R.uniform(336, 536)
        o += path(f'M{x:.0f} {y:.0f} q{R.uniform(-14, 14):.0f} {R.uniform(6, 20):.0f} {R.uniform(-8, 24):.0f} {R.uniform(10, 26):.0f}', 'none', '#7a726a', .8, ' opacity=".5"')
    o += rect(664, 346, 24, 196, '#4c4642', INK, 1.5)
    o += rect(852, 346, 24, 196, '#4c4642', INK, 1.5)
    # firebox
    o += path('M698 542 L698 420 Q698 388 730 388 L810 388 Q842 388 842 420 L842 542 Z', '#0c0705', INK, 3)
    o += path('M708 542 L708 424 Q708 398 734 398 L806 398 Q832 398 832 424 L832 542 Z', '#1c0e08', None)
    # grate, logs and fire
    o += ell(770, 520, 60, 22, 'url(#fireCore)', None, 0, ' opacity=".8" filter="url(#blur4)"')
    o += path('M718 512 L822 512 L814 532 L726 532 Z', '#1a1410', INK, 1.5)
    o += rect(724, 500, 90, 14, '#3a2416', INK, 1.5, 6)
    o += rect(734, 490, 74, 13, '#4a2e1a', INK, 1.5, 6, ' transform="rotate(-8 770 496)"')
    o += path('M734 502 C728 478 744 470 742 446 C756 462 758 472 754 484 C762 466 766 452 770 430 C782 454 790 470 784 490 C792 478 796 470 798 458 C808 478 808 494 802 504 Z', 'url(#fireCore)', '#7a2a0a', 1.5)
    o += path('M752 502 C748 488 758 480 758 468 C766 478 770 486 768 494 C774 486 776 480 780 472 C786 484 786 496 782 504 Z', '#ffe08a', None, 0, ' opacity=".85"')
    for k in range(7):
        x = R.uniform(730, 810); y = R.uniform(410, 470)
        o += ell(x, y, 1.4, 1.4, '#ffc060', None, 0, ' opacity=".9"')
    # hearth
    o += path('M628 542 L912 542 L926 566 L614 566 Z', '#4a4440', INK, 2)
    o += line(630, 546, 910, 546, '#8a807a', 1, ' opacity=".6"')
    o += ell(770, 556, 120, 10, '#ff9a3a', None, 0, ' opacity=".25" filter="url(#blur4)"')
    # mantel shelf
    o += rect(624, 318, 292, 14, 'url(#woodH)', INK, 2.5)
    o += rect(636, 332, 268, 8, '#2a170c', INK, 1.5)
    o += line(626, 320, 914, 320, '#a07040', 1.2, ' opacity=".7"')
    o += rect(636, 340, 268, 10, 'url(#shadowDown)', None)
    # firelight on the mantel's underside and surround edges
    o += rect(700, 388, 140, 12, '#ff9040', None, 0, ' opacity=".18" filter="url(#blur4)"')
    return o

def painting():
    o = ''
    o += rect(690, 96, 164, 196, 'url(#gilt)', INK, 2.5)
    o += rect(700, 106, 144, 176, '#6a4a1e', INK, 1.5)
    o += rect(706, 112, 132, 164, '#1a1a16', INK, 1.5)
    # a dim portrait of a stern gentleman
    o += path('M706 276 L706 240 Q740 214 772 216 Q806 214 838 240 L838 276 Z', '#12161a', None)
    o += ell(772, 178, 24, 30, '#7a6450', '#0a0806', 1.2)
    o += path('M748 168 Q750 140 772 140 Q796 140 796 168 Q786 152 772 154 Q758 152 748 168 Z', '#2a2218', None)
    o += path('M762 198 L782 198', 'none', '#2a1a10', 1.6)
    o += path('M756 192 Q764 186 772 190 Q780 186 788 192 Q780 194 772 192 Q764 194 756 192 Z', '#2a2218', None)
    o += path('M748 168 Q746 190 752 200 L754 178 Z M796 168 Q798 190 792 200 L790 178 Z', '#2a2218', None)
    o += ell(763, 176, 2.5, 2, '#1a120c', None) + ell(781, 176, 2.5, 2, '#1a120c', None)
    o += path('M760 216 L772 236 L784 216', 'none', '#d8d0c0', 2)
    o += rect(706, 112, 132, 164, '#2a1e10', None, 0, ' opacity=".45"')
    # picture light: cord and nail
    o += line(772, 96, 772, 60, '#8a6a2a', 1.2) + ell(772, 58, 3, 3, 'url(#brass)', INK, 1)
    o += rect(690, 292, 164, 10, 'url(#shadowDown)', None)
    return o

def mantel_decoys():
    o = ''
    # mantel clock
    o += path('M742 318 L742 262 Q742 238 772 238 Q802 238 802 262 L802 318 Z', '#3a2010', INK, 2)
    o += ell(772, 270, 18, 18, '#e8dcc0', INK, 2)
    o += ell(772, 270, 14, 14, 'none', '#b08a3e', 1.5)
    o += line(772, 270, 772, 258, INK, 1.6) + line(772, 270, 781, 274, INK, 1.6)
    o += rect(738, 312, 68, 6, 'url(#brass)', INK, 1.2)
    # a small vase
    o += path('M812 318 Q804 300 814 286 L814 276 L826 276 L826 286 Q836 300 828 318 Z', '#2a4a3a', INK, 1.8)
    o += path('M816 300 Q814 292 818 288', 'none', '#9ac0a0', 1.5, ' opacity=".5"')
    # candle-snuffer and a china dog shape? keep: a stack of letters
    o += rect(708, 308, 30, 10, '#d8ccaa', INK, 1.2, 1)
    o += rect(710, 302, 26, 6, '#c8b890', INK, 1.2, 1)
    return o

def cabinet(opened=False):
    o = ''
    x0, y0, w, h = 916, 150, 96, 372
    o += rect(x0 - 6, y0 - 14, w + 12, 16, 'url(#woodH)', INK, 2)
    o += rect(x0 - 10, y0 - 20, w + 20, 8, '#5a341b', INK, 2)
    o += rect(x0, y0, w, h, 'url(#cabinet)', INK, 2.5)
    o += rect(x0 + 4, y0 + 260, w - 8, 104, '#2e190c', INK, 1.5)
    o += rect(x0 + 12, y0 + 270, w - 24, 84, 'url(#panelIn)', INK, 1.5, 2)
    # feet
    o += rect(x0 + 4, y0 + h, 12, 10, '#24130a', INK, 1.5) + rect(x0 + w - 16, y0 + h, 12, 10, '#24130a', INK, 1.5)
    if not opened:
        o += cabinet_door_closed(x0, y0)
    return o

def cabinet_door_closed(x0, y0):
    o = ''
    o += rect(x0 + 6, y0 + 8, 84, 244, '#3a2011', INK, 2)
    o += rect(x0 + 14, y0 + 16, 68, 228, 'url(#glass)', INK, 1.5)
    # shapes of jars and bottles seen dimly through the glass
    o += rect(x0 + 14, y0 + 92, 68, 5, '#2a170c', INK, 1)
    o += rect(x0 + 14, y0 + 170, 68, 5, '#2a170c', INK, 1)
    for bx, bh in ((22, 40), (40, 52), (60, 34)):
        o += rect(x0 + bx, y0 + 92 - bh, 14, bh, '#2c3a36', None, 0, ' opacity=".7"')
    for bx, bh in ((24, 30), (50, 44)):
        o += rect(x0 + bx, y0 + 170 - bh, 18, bh, '#3a2c24', None, 0, ' opacity=".7"')
    o += path(f'M{x0 + 20} {y0 + 20} L{x0 + 44} {y0 + 20} L{x0 + 20} {y0 + 80} Z', '#ffffff', None, 0, ' opacity=".07"')
    # lattice
    o += line(x0 + 48, y0 + 16, x0 + 48, y0 + 244, '#3a2011', 4)
    # hinges
    for hy in (y0 + 30, y0 + 220):
        o += rect(x0 + 2, hy, 8, 18, 'url(#brass)', INK, 1)
    # lock plate with four screws and a keyhole
    lx, ly = x0 + 70, y0 + 120
    o += rect(lx, ly, 16, 36, 'url(#brass)', INK, 1.5, 2)
    for sx, sy in ((lx + 4, ly + 4), (lx + 12, ly + 4), (lx + 4, ly + 32), (lx + 12, ly + 32)):
        o += ell(sx, sy, 1.8, 1.8, '#5e4016', INK, .6)
    o += ell(lx + 8, ly + 15, 2.5, 2.5, INK, None) + path(f'M{lx + 7} {ly + 16} L{lx + 6} {ly + 23} L{lx + 10} {ly + 23} L{lx + 9} {ly + 16} Z', INK, None)
    return o

def cabinet_open(x0=916, y0=150):
    o = ''
    # interior
    o += rect(x0 + 6, y0 + 8, 84, 244, '#150b06', INK, 2)
    o += rect(x0 + 6, y0 + 8, 84, 24, 'url(#shadowDown)', None)
    for sy in (92, 170):
        o += rect(x0 + 6, y0 + sy, 84, 6, '#3a2011', INK, 1)
        o += line(x0 + 7, y0 + sy + 1, x0 + 89, y0 + sy + 1, '#7a4c28', .8)
    for bx, bh, c in ((14, 40, '#2c4a3e'), (34, 52, '#4a2a1c'), (58, 30, '#6a5a3a')):
        o += rect(x0 + bx, y0 + 92 - bh, 16, bh, c, INK, 1.2, 3)
        o += rect(x0 + bx + 3, y0 + 92 - bh - 6, 10, 7, '#8a6a3a', INK, 1)
        o += rect(x0 + bx + 3, y0 + 92 - bh + 8, 3, bh - 14, '#ffffff', None, 0, ' opacity=".15"')
    o += rect(x0 + 14, y0 + 140, 40, 30, '#5a3a1e', INK, 1.2, 2)
    o += rect(x0 + 18, y0 + 146, 32, 4, '#b08a3e', None)
    o += rect(x0 + 60, y0 + 128, 20, 42, '#1e2a44', INK, 1.2, 1)
    o += rect(x0 + 12, y0 + 236, 70, 12, '#d8ccaa', INK, 1, 1)
    # the door swung out to the left on its hinges
    d = f'M{x0 + 6} {y0 + 8} L{x0 - 26} {y0 - 4} L{x0 - 26} {y0 + 264} L{x0 + 6} {y0 + 252} Z'
    o += path(d, '#3a2011', INK, 2)
    o += path(f'M{x0} {y0 + 16} L{x0 - 22} {y0 + 8} L{x0 - 22} {y0 + 252} L{x0} {y0 + 244} Z', 'url(#glass)', INK, 1.5)
    o += path(f'M{x0 - 11} {y0 + 12} L{x0 - 11} {y0 + 248}', 'none', '#3a2011', 3)
    o += path(f'M{x0 - 25} {y0 + 110} L{x0 - 19} {y0 + 112} L{x0 - 19} {y0 + 146} L{x0 - 25} {y0 + 144} Z', 'url(#brass)', INK, 1.2)
    for hy in (y0 + 30, y0 + 220):
        o += rect(x0 + 2, hy, 8, 18, 'url(#brass)', INK, 1)
    return o

def desk():
    # shadow on the floor
    shadow = ell(370, 760, 300, 26, 'url(#shadow)', None)
    o = ''
    # back lip of the top and the top surface
    o += path('M150 566 L600 566 L628 664 L118 664 Z', 'url(#deskTop)', INK, 2.5)
    o += path('M160 572 L592 572 L614 656 L134 656 Z', 'none', '#2a120a', 1.2, ' opacity=".6"')
    # green leather blotter
    o += path('M226 586 L520 586 L532 642 L212 642 Z', '#2a4434', INK, 1.8)
    o += path('M232 590 L514 590 L524 638 L218 638 Z', 'none', '#b08a3e', 1, ' opacity=".6"')
    # wood grain
    for k in range(10):
        y = R.uniform(570, 660)
        o += path(f'M{R.uniform(130, 200):.0f} {y:.0f} q120 {R.uniform(-4, 4):.0f} 240 0 t200 0', 'none', '#2a120a', .8, ' opacity=".35"')
    # front edge and body
    o += rect(112, 664, 522, 14, '#5a2e16', INK, 2.5)
    o += line(114, 666, 632, 666, '#a06a3a', 1.2, ' opacity=".7"')
    # the body down to the floor: two rows of drawers
    o += rect(120, 678, 506, 92 + DESK_RISE, 'url(#deskFront)', INK, 2.5)
    for dx, dy in ((0, 0), (1, 0), (2, 0), (0, 76), (2, 76)):
        x, y = 134 + dx * 164, dy
        o += rect(x, y + 690, 150, 60, '#3a1c0e', INK, 1.8, 2)
        o += rect(x + 6, y + 696, 138, 48, 'none', '#1e0e06', 1.2, 2)
        o += path(f'M{x + 55} {y + 714} Q{x + 75} {y + 726} {x + 95} {y + 714}', 'none', '#b08a3e', 3)
        o += ell(x + 55, y + 714, 3, 3, 'url(#brass)', INK, 1) + ell(x + 95, y + 714, 3, 3, 'url(#brass)', INK, 1)
        o += rect(x + 70, y + 698, 10, 8, 'url(#brass)', INK, .8)
    # desk decoys: papers, a tray of pens
    o += path('M430 618 L486 610 L492 646 L436 652 Z', '#d6cba8', INK, 1.2)
    o += path('M440 622 L480 617 M441 630 L481 624 M442 638 L470 634', 'none', '#6a5a40', .8)
    o += path('M560 600 L604 596 L610 620 L566 624 Z', '#c8b890', INK, 1.2)
    return shadow + raised(o, DESK_RISE)

def rug():
    o = ''
    d = 'M250 600 L900 600 L1000 768 L130 768 Z'
    o += path(d, 'url(#rug)', INK, 2)
    o += path('M272 610 L880 610 L968 768 L162 768 Z', 'url(#rugPat)', None, 0, ' opacity=".55"')
    o += path('M262 605 L888 605 L982 768 L148 768', 'none', '#b08a3e', 3, ' opacity=".7"')
    o += path('M282 616 L870 616 L952 768 L178 768', 'none', '#b08a3e', 1.5, ' opacity=".5"')
    for k in range(40):
        x = 250 + k * 16.3
        o += line(x, 600, x - 1, 594, '#d8c8a0', 1.2, ' opacity=".6"')
    return o

def side_table(x=938, y=584):
    """A round table on one leg, its top centred at x, y, where the teapot and the pipe stand."""
    o = ''
    o += ell(x, y + 118, 70, 9, 'url(#shadow)', None)
    o += path(f'M{x - 7} {y + 6} L{x - 12} {y + 92} L{x - 40} {y + 114} L{x + 40} {y + 114} L{x + 12} {y + 92} L{x + 7} {y + 6} Z', 'url(#woodV)', INK, 2)
    o += ell(x, y + 6, 84, 22, '#3a1c0e', INK, 2.5)
    o += ell(x, y, 84, 22, 'url(#deskTop)', INK, 2.5)
    o += path(f'M{x - 80} {y - 6} Q{x} {y - 18} {x + 80} {y - 6}', 'none', '#a06a3a', 1.2, ' opacity=".6"')
    return o

def cobweb(x, y, r, flip=1):
    o = ''
    for k in range(6):
        a = math.radians(k * 18)
        o += line(x, y, x + flip * r * math.cos(a), y + r * math.sin(a), '#b8b8b0', .7, ' opacity=".35"')
    for rr in (r * .3, r * .55, r * .8):
        pts = [(x + flip * rr * math.cos(math.radians(k * 18)), y + rr * math.sin(math.radians(k * 18))) for k in range(6)]
        d = 'M' + ' Q'.join(f'{(px + qx) / 2 + flip * 2:.1f} {(py + qy) / 2 + 2:.1f} {qx:.1f} {qy:.1f}' if i else f'{px:.1f} {py:.1f}' for i, ((px, py), (qx, qy)) in enumerate(zip([pts[0]] + pts, pts)))
        o += path(d, 'none', '#b8b8b0', .6, ' opacity=".3"')
    return o

def overlays():
    o = ''
    # firelight from the right, moonlight from the left, and a dim room
    o += ell(780, 470, 420, 330, 'url(#fireGlow)', None, 0, ' opacity=".35" style="mix-blend-mode:screen"')
    o += path('M40 60 L260 60 L600 768 L0 768 Z', 'url(#moonBeam)', None, 0, ' opacity=".6" style="mix-blend-mode:screen"')
    o += rect(0, 0, W, H, 'url(#vignette)', None)
    return o

def background():
    body = walls() + floor() + window() + drapes() + bookcase() + painting() + fireplace() + mantel_decoys()
    body += cobweb(1022, 28, 70, -1) + cobweb(296, 46, 40)
    body += study_door() + fire_irons(620, 560) + mantel_more()
    body += cabinet() + rug() + log_basket(660, 664) + desk() + desk_clutter() + contact_shadows() + overlays()
    defs = DEFS + lg('doorLight', [(0, '#f4cc7a'), (1, '#8a5420')], 1, 0, 0, 1)
    defs += '<clipPath id="winClip"><path d="M46 396 L46 164 A94 94 0 0 1 234 164 L234 396 Z"/></clipPath>\n'
    return svg(body, defs, 'The study (Location_01_01): the room without its objects, lit by the fire on the right and '
               'the moon through the left window; the cabinet on the right is drawn closed, the jib door to the '
               'hallway beside the mantel stands ajar.')

# ---------------------------------------------------------------- foreground pieces
def front_books():
    """A stack of three books on the desk."""
    o = ell(372, 650, 80, 8, 'url(#shadow)', None)
    specs = [(296, 616, 150, 34, '#5a1a1c', -2), (304, 586, 132, 30, '#1f3d2c', 3), (300, 562, 120, 26, '#6a5426', -4)]
    for x, y, w, h, c, a in specs:
        o += f'<g transform="rotate({a} {x + w / 2} {y + h / 2})">'
        o += rect(x, y, w, h, c, INK, 2.2, 3)
        # page edges on the right, spine bands on the left
        o += rect(x + w - 16, y + 4, 12, h - 8, '#e4d8b8', INK, 1.2, 1)
        for k in range(3):
            o += line(x + w - 15, y + 8 + k * (h - 14) / 3, x + w - 5, y + 8 + k * (h - 14) / 3, '#b0a080', .8)
        o += rect(x + 14, y + 2, 6, h - 4, '#c8a85a', None) + rect(x + 26, y + 2, 4, h - 4, '#c8a85a', None)
        o += rect(x + 2, y + 2, w - 20, 5, shade(c, 1.25), None, 0, ' opacity=".8"')
        o += rect(x + 2, y + h - 7, w - 20, 5, shade(c, .6), None)
        o += '</g>\n'
    return svg(raised(o, DESK_RISE), DEFS, 'A stack of books on the desk, drawn over the letter and the quill; clear elsewhere.')

def front_shelf():
    """Two books lying at the front edge of the bookcase's third shelf."""
    o = rect(312, 414, 96, 8, 'url(#shadowDown)', None)
    for x, y, w, h, c in ((314, 400, 92, 14, '#3a6048'), (320, 388, 78, 12, '#7a2426')):
        o += rect(x, y, w, h, c, INK, 2, 2)
        o += rect(x + w - 10, y + 3, 7, h - 6, '#e4d8b8', INK, 1)
        o += rect(x + 2, y + 2, w - 14, 3, shade(c, 1.25), None)
        o += rect(x + 10, y + 1, 4, h - 2, '#c8a85a', None) + rect(x + 18, y + 1, 3, h - 2, '#c8a85a', None)
    return svg(o, DEFS, 'Two books at the front of the bookcase\'s third shelf, drawn over the compass; clear elsewhere.')

def front_drape():
    """The left drape's hem pooling on the floor, in front of whatever lies there."""
    o = ''
    o += path('M0 652 C30 670 80 668 120 650', 'none', '#000', 10, ' opacity=".45" filter="url(#blur4)"')
    o += path('M0 536 L86 536 C90 560 100 580 118 602 C130 620 126 640 110 646 C90 652 70 640 56 648 C36 658 16 652 0 656 Z', 'url(#drape)', None)
    o += path('M86 536 C90 560 100 580 118 602 C130 620 126 640 110 646 C90 652 70 640 56 648 C36 658 16 652 0 656', 'none', INK, 2.5)
    o += path('M28 546 C34 580 44 610 40 646', 'none', '#2a080b', 2, ' opacity=".8"')
    o += path('M60 546 C66 580 84 610 92 642', 'none', '#2a080b', 2, ' opacity=".7"')
    o += path('M14 548 C20 590 22 620 18 650', 'none', '#a8343a', 1.8, ' opacity=".55"')
    o += path('M46 548 C52 590 62 620 68 644', 'none', '#a8343a', 1.8, ' opacity=".5"')
    o += path('M0 654 C16 652 36 658 56 648 C70 640 90 652 110 646', 'none', '#b08a3e', 3)
    return svg(raised(o, DRAPE_RISE), DEFS, 'The left drape\'s hem on the floor, drawn over the scroll; clear elsewhere.')

def front_fender():
    """A brass fire fender along the hearth, and the side table standing before it."""
    o = ''
    o += path('M640 576 L900 576 L906 590 L634 590 Z', '#000', None, 0, ' opacity=".35" filter="url(#blur4)"')
    o += rect(636, 568, 268, 12, 'url(#brass)', INK, 2, 3)
    o += rect(640, 530, 260, 8, 'url(#brass)', INK, 2, 3)
    for x in range(652, 900, 22):
        o += rect(x, 536, 4, 34, 'url(#brassH)', INK, 1)
    for x in (636, 896):
        o += rect(x - 2, 524, 10, 56, 'url(#brassH)', INK, 1.5, 2)
        o += ell(x + 3, 522, 7, 7, 'url(#brass)', INK, 1.5)
    o += line(644, 532, 896, 532, '#ffe0a0', 1.2, ' opacity=".7"')
    o += side_table()
    return svg(o, DEFS, 'The fire fender along the hearth and the side table before it, drawn over the screwdriver; '
               'clear elsewhere.')

FRONTS = {'StudyFrontShelf': front_shelf, 'StudyFrontBooks': front_books, 'StudyFrontDrape': front_drape, 'StudyFrontFender': front_fender}

def write_all():
    os.makedirs(OUT, exist_ok=True)
    open(f'{OUT}/Study.svg', 'w').write(background())
    open(f'{OUT}/StudyCabinetOpen.svg', 'w').write(svg(cabinet_open(), DEFS, 'The study\'s cabinet opened, where the closed one stands in Study.svg; clear elsewhere.'))
    for n, f in FRONTS.items():
        open(f'{OUT}/{n}.svg', 'w').write(f())
    with open(f'{OUT}/Study.placement', 'w') as p:
        p.write('# The study (Location_01_01): its objects and foreground pieces in drawing order, over the\n'
                '# background Study.png (1024 x 768).\n'
                '#   NAME LEFT TOP WIDTH HEIGHT ANGLE   an object, gfx\\Objects\\Study\\NAME.png; ANGLE in degrees,\n'
                '#                                      clockwise about the top-left corner\n'
                '#   OCCLUDER NAME                      a foreground piece, gfx\\Locations\\Study\\NAME.png at 0,0\n'
                '#   FIGURE NAME LEFT TOP WIDTH HEIGHT ANGLE\n'
                '#                                      a piece of the scene that is no object to find,\n'
                '#                                      gfx\\Figures\\Study\\NAME.png, placed as an object\n'
                '# An object named more than once lies in the scene as many times (the members of a group).\n')
        for e in PLACES:
            p.write(f'OCCLUDER {e[1]}\n' if e[0] == 'OCCLUDER' else ' '.join(str(v) for v in e) + '\n')

if __name__ == '__main__':
    write_all()
