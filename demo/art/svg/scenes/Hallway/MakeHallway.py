#!/usr/bin/env python3
# Writes the hallway's scene drawings beside this file: the background Hallway.svg, the foreground
# pieces HallwayFront*.svg (each on the whole 1024 x 768 canvas, clear but for its piece) and
# Hallway.placement, where the objects lie in drawing order. It draws with the study's pens and
# colours (../MakeStudy.py), so that the two rooms look of one house; the contact shadows are cast
# at the placed objects, so a changed placement is made here and the drawings written again:
# python3 MakeHallway.py [FOLDER]. The grain is drawn from a fixed seed.
import math, os, random, sys
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from MakeStudy import DEFS, INK, W, H, rect, path, ell, line, lg, rg, shade, svg, rot_corners

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
R = random.Random(1891)

HDEFS = DEFS
HDEFS += lg('hallWall', [(0, '#4a2a22'), (1, '#33191a')])
HDEFS += lg('hallLight', [(0, '#f4cc7a'), (1, '#8a5420')], 1, 0, 0, 1)
HDEFS += lg('studyGlimpse', [(0, '#2a3a2f'), (.7, '#3a3424'), (1, '#6a4a24')], 0, 0, 1, 0)
HDEFS += lg('stair', [(0, '#5a341b'), (1, '#2a170c')])
HDEFS += lg('runner', [(0, '#1e3040'), (1, '#2c4658')])
HDEFS += rg('lampGlow', [(0, '#ffd890', .8), (.3, '#f0a040', .35), (1, '#a0500a', 0)])
HDEFS += lg('mirror', [(0, '#3a4650'), (.5, '#1a2228'), (1, '#44525c')], 0, 0, 1, 1)
HDEFS += lg('clockCase', [(0, '#2c160a'), (.5, '#6a3a1c'), (1, '#2c160a')], 0, 0, 1, 0)
HDEFS += ('<pattern id="stripes" width="32" height="64" patternUnits="userSpaceOnUse">'
          '<rect width="32" height="64" fill="none"/>'
          '<rect x="0" width="10" height="64" fill="#5e3428" opacity=".55"/>'
          '<rect x="14" width="2" height="64" fill="#8a5a3a" opacity=".45"/>'
          '<path d="M24 20 l3 6 l-3 6 l-3 -6 Z" fill="#8a5a3a" opacity=".5"/>'
          '</pattern>\n')
HDEFS += ('<pattern id="runnerPat" width="36" height="24" patternUnits="userSpaceOnUse">'
          '<path d="M0 12 L18 0 L36 12 L18 24 Z" fill="#3a5a6e" stroke="#0e1a24" stroke-width="1.2"/>'
          '<circle cx="18" cy="12" r="3" fill="#b08a3e" opacity=".7"/></pattern>\n')

# ---------------------------------------------------------------- placements
# As in the study: name, left, top, width, height, angle; ('OCCLUDER', name).
PLACES = [
    ('Fan', 618, 100, 132, 80, -6),
    ('Mask', 352, 160, 128, 68, -10),
    ('TopHat', 206, 40, 112, 96, 0),
    ('Umbrella', 262, 330, 52, 152, 14),
    ('IronKey', 668, 336, 60, 120, 6),
    ('OCCLUDER', 'HallwayFrontCoat'),
    ('HandBell', 506, 366, 76, 100, 0),
    ('Scissors', 380, 414, 124, 60, 0),
    ('OilCan', 512, 492, 72, 72, 0),
    ('OCCLUDER', 'HallwayFrontVase'),
    ('PerfumeBottle', 856, 228, 68, 100, 0),
    ('Horseshoe', 818, 462, 88, 92, -8),
    ('Padlock', 950, 456, 72, 94, 18),
    ('OCCLUDER', 'HallwayFrontBanister'),
    ('Glove', 922, 372, 100, 88, 30),
    ('ReadingGlasses', 70, 566, 112, 48, -8),
]

def contact_shadows():
    out = ''
    for p in PLACES:
        if p[0] == 'OCCLUDER' or p[0] in ('Fan', 'Mask', 'TopHat', 'Umbrella', 'Glove', 'IronKey'): continue
        n, l, t, w, h, a = p
        cs = rot_corners(l, t, w, h, a)
        xs = [c[0] for c in cs]; ys = [c[1] for c in cs]
        cx = (min(xs) + max(xs)) / 2
        out += ell(cx + 6, max(ys) - 4, (max(xs) - min(xs)) * .42, 7, 'url(#shadow)', None, 0, ' opacity=".85"')
    return out

# ---------------------------------------------------------------- background pieces
def walls():
    o = rect(0, 0, W, 540, 'url(#hallWall)', None)
    o += rect(0, 0, W, 540, 'url(#stripes)', None)
    o += rect(0, 0, W, 22, 'url(#woodH)', INK, 2) + rect(0, 22, W, 5, '#1a0e07', None)
    o += rect(0, 60, W, 6, '#5a341b', INK, 1.5)                          # picture rail
    o += rect(0, 396, W, 144, 'url(#wainscot)', INK, 2)
    o += rect(0, 392, W, 10, '#6a3f20', INK, 2)
    o += line(0, 395, W, 395, '#9a6a3a', 1.2, ' opacity=".7"')
    for x in range(-40, W, 96):
        o += rect(x + 10, 414, 76, 100, 'url(#panelIn)', INK, 1.5, 2)
        o += rect(x + 16, 420, 64, 88, 'none', '#1e1009', 1.5, 2)
    o += rect(0, 522, W, 20, '#24140a', INK, 2)
    return o

def floor():
    o = rect(0, 540, W, 228, 'url(#floor)', None)
    vx, vy = 512, -380
    for i in range(-14, 30):
        x = i * 44
        t = (768 - vy) / (540 - vy)
        o += line(x, 540, vx + (x - vx) * t, 768, '#1a0e06', 1.6)
    for k in range(60):
        x = R.uniform(0, W); y = R.uniform(548, 766)
        o += line(x, y, x + R.uniform(-4, 4), y + R.uniform(6, 18), '#1a0e06', .8, ' opacity=".45"')
    # the long runner down the landing
    o += path('M300 540 L620 540 L700 768 L170 768 Z', 'url(#runner)', INK, 2)
    o += path('M316 546 L606 546 L680 768 L190 768 Z', 'url(#runnerPat)', None, 0, ' opacity=".6"')
    o += path('M308 543 L612 543 L690 768 M180 768 L308 543', 'none', '#b08a3e', 2.5, ' opacity=".7"')
    o += rect(0, 540, W, 18, 'url(#shadowDown)', None, 0, ' opacity=".7"')
    return o

def study_door():
    """The study's door on the left, standing open: the firelit study shows beyond it."""
    o = ''
    o += rect(30, 96, 196, 446, '#2c180c', INK, 2.5)                         # architrave
    o += rect(44, 110, 168, 432, 'url(#studyGlimpse)', INK, 2)
    # inside: the study's green wall, its wainscot and the fire's glow on the far side
    o += rect(44, 110, 168, 290, 'url(#damask)', None)
    o += rect(44, 400, 168, 142, '#2e1a0e', None)
    o += line(44, 400, 212, 400, '#6a3f20', 4)
    o += rect(120, 130, 70, 90, '#b08a3e', INK, 2) + rect(126, 136, 58, 78, '#3a2a1a', None)
    # the edge of the study's bookcase just inside
    o += rect(44, 110, 34, 432, '#2a170c', INK, 1.5)
    for k, y in enumerate((190, 300, 410)):
        o += rect(44, y, 30, 8, 'url(#woodH)', INK, 1)
        for j in range(3):
            o += rect(46 + j * 9, y - 60 + (j + k) % 2 * 8, 8, 60 - (j + k) % 2 * 8, ('#7a2426', '#2a5a3e', '#8a6e34')[(j + k) % 3], INK, 1)
    o += ell(190, 470, 90, 120, 'url(#fireGlow)', None, 0, ' opacity=".7"')
    o += path('M44 542 L212 542 L250 620 L20 620 Z', '#ff9a3a', None, 0, ' opacity=".18" filter="url(#blur4)"')
    # the leaf, swung open towards the hallway about its hinges on the left
    o += path('M44 110 L6 92 L6 566 L44 542 Z', '#3a2011', INK, 2.5)
    o += path('M36 128 L14 118 L14 300 L36 306 Z M36 330 L14 326 L14 530 L36 520 Z', 'url(#panelIn)', INK, 1.5)
    o += ell(30, 330, 4, 5, 'url(#brass)', INK, 1.2)
    o += line(44, 111, 44, 541, '#ffcc80', 1.5, ' opacity=".6"')
    o += rect(26, 88, 204, 8, '#5a341b', INK, 2)
    return o

def coat_stand(x=262):
    o = ell(x, 556, 54, 9, 'url(#shadow)', None)
    o += path(f'M{x - 40} 556 L{x} 520 L{x + 40} 556', 'none', '#3a2011', 7)
    o += path(f'M{x - 40} 556 L{x} 520 L{x + 40} 556', 'none', INK, 1.5)
    o += rect(x - 5, 120, 10, 410, 'url(#woodV)', INK, 2)
    o += ell(x, 116, 9, 9, '#5a341b', INK, 2)
    for dx, y in ((-34, 168), (34, 168), (-26, 196), (26, 196)):
        o += path(f'M{x} {y + 12} Q{x + dx * .6} {y + 6} {x + dx} {y - 6}', 'none', '#2a170c', 5)
        o += ell(x + dx, y - 6, 4, 4, 'url(#brass)', INK, 1)
    # the inside of the umbrella stand at its foot (its front is drawn over the umbrella)
    o += ell(x - 8, 446, 32, 7, '#1a2420', INK, 2)
    return o

def console():
    o = ''
    # the mirror above it, in a gilt frame
    o += ell(444, 256, 96, 120, 'url(#gilt)', INK, 3)
    o += ell(444, 256, 82, 106, 'url(#mirror)', INK, 2)
    o += path('M392 200 Q420 160 460 150 L470 160 Q430 176 404 214 Z', '#ffffff', None, 0, ' opacity=".12"')
    o += ell(444, 136, 16, 10, 'url(#gilt)', INK, 2)
    # the table
    o += ell(444, 556, 170, 12, 'url(#shadow)', None)
    o += rect(290, 470, 308, 16, 'url(#woodH)', INK, 2.5, 3)
    o += rect(300, 486, 288, 22, '#4a2413', INK, 2)
    o += rect(388, 490, 112, 14, '#3a1c0e', INK, 1.5, 2) + ell(444, 497, 3, 3, 'url(#brass)', INK, 1)
    for lx in (306, 574):
        o += path(f'M{lx} 508 L{lx + 8} 508 L{lx + 6} 552 L{lx + 2} 552 Z', 'url(#woodV)', INK, 1.5)
    o += line(292, 473, 596, 473, '#a06a3a', 1.2, ' opacity=".7"')
    # an oil lamp, lit, and a salver for cards
    o += ell(340, 470, 20, 5, '#6a4a1a', INK, 1.5)
    o += path('M328 468 L332 440 Q340 428 348 440 L352 468 Z', 'url(#brass)', INK, 1.5)
    o += path('M330 440 Q326 396 340 380 Q354 396 350 440 Z', '#f8e8b8', INK, 1.5, ' opacity=".9"')
    o += path('M340 420 q-4 -8 0 -16 q4 8 0 16 Z', '#ffb030', None)
    o += ell(340, 410, 90, 80, 'url(#lampGlow)', None, 0, ' opacity=".55"')
    o += ell(560, 468, 26, 5, '#c8ccd0', INK, 1.5)
    o += rect(548, 458, 24, 8, '#e4dcc0', INK, 1, 1)
    return o

def clock(x0=640, top=180):
    o = ell(x0 + 44, 556, 60, 9, 'url(#shadow)', None)
    o += rect(x0 + 6, top + 120, 76, 254, 'url(#clockCase)', INK, 2.5)       # trunk
    o += rect(x0 + 22, top + 150, 44, 170, '#2a150a', INK, 1.5, 3)
    o += line(x0 + 44, top + 150, x0 + 44, top + 280, 'url(#brassH)', 3)
    o += ell(x0 + 44, top + 290, 12, 12, 'url(#brass)', INK, 1.5)
    o += rect(x0, top + 374, 88, 28, '#3a1c0e', INK, 2.5)                   # plinth
    o += rect(x0 - 4, top, 96, 122, 'url(#clockCase)', INK, 2.5)             # hood
    o += path(f'M{x0 - 8} {top} Q{x0 + 44} {top - 40} {x0 + 96} {top} Z', '#4a2413', INK, 2.5)
    o += ell(x0 + 44, top + 60, 34, 34, '#e8dcc0', INK, 2)
    o += ell(x0 + 44, top + 60, 28, 28, 'none', '#b08a3e', 1.5)
    for k in range(12):
        a = math.radians(k * 30)
        o += line(x0 + 44 + 24 * math.cos(a), top + 60 + 24 * math.sin(a), x0 + 44 + 28 * math.cos(a), top + 60 + 28 * math.sin(a), INK, 1.5)
    o += line(x0 + 44, top + 60, x0 + 44, top + 40, INK, 2) + line(x0 + 44, top + 60, x0 + 58, top + 66, INK, 2)
    return o

def stairs():
    """The stairs going down on the right, behind the banister, and the window over them."""
    o = ''
    o += path('M800 120 L800 60 A70 70 0 0 1 940 60 L940 330 L800 330 Z', '#1a0f08', INK, 3)
    o += path('M812 326 L812 64 A58 58 0 0 1 928 64 L928 326 Z', 'url(#sky)', INK, 2)
    o += ell(880, 110, 40, 40, 'url(#moonGlow)', None, 0, ' opacity=".6"')
    o += rect(866, 20, 8, 306, '#2a170b', INK, 1.5) + rect(812, 200, 116, 8, '#2a170b', INK, 1.5)
    o += rect(792, 326, 156, 12, 'url(#woodH)', INK, 2)                      # sill
    o += path('M812 330 L760 540 L1024 540 L1024 420 Z', 'url(#moonBeam)', None, 0, ' opacity=".5"')
    # the stairwell: steps falling away to the right
    o += path('M760 540 L1024 540 L1024 768 L820 768 Z', '#1e1009', None)
    for k in range(6):
        y = 560 + k * 36
        x = 780 + k * 10
        o += rect(x, y, W - x, 10, 'url(#stair)', INK, 1.5)
        o += rect(x, y + 10, W - x, 26, '#2a170c', INK, 1.2)
    o += rect(760, 540, 264, 20, 'url(#woodH)', INK, 2)
    return o

def overlays():
    o = ''
    o += ell(340, 420, 360, 300, 'url(#fireGlow)', None, 0, ' opacity=".25" style="mix-blend-mode:screen"')
    o += ell(120, 420, 200, 260, 'url(#fireGlow)', None, 0, ' opacity=".25" style="mix-blend-mode:screen"')
    o += rect(0, 0, W, H, 'url(#vignette)', None)
    return o

def sconce(x, y):
    o = ell(x, y, 70, 60, 'url(#lampGlow)', None, 0, ' opacity=".5"')
    o += rect(x - 5, y + 8, 10, 30, 'url(#brass)', INK, 1.2, 2)
    o += path(f'M{x} {y + 24} Q{x + 14} {y + 24} {x + 14} {y + 8}', 'none', '#b08a3e', 3)
    o += path(f'M{x - 10} {y + 8} L{x + 10} {y + 8} L{x + 14} {y - 22} Q{x} {y - 30} {x - 14} {y - 22} Z', '#f8e0a8', INK, 1.5, ' opacity=".9"')
    return o

def background():
    body = walls() + floor() + stairs() + study_door() + console() + clock() + sconce(560, 250)
    body += sconce(996, 250) + coat_stand() + contact_shadows() + overlays()
    return svg(body, HDEFS, 'The hallway (Location_01_02): the landing outside the study, whose door stands open on the left, '
               'lit by an oil lamp on the console and the moon over the stairs on the right.')

# ---------------------------------------------------------------- foreground pieces
def front_coat():
    """A greatcoat hanging from the coat stand, over the umbrella in its stand."""
    x = 262
    o = path(f'M{x - 10} 176 Q{x - 40} 190 {x - 46} 260 L{x - 52} 440 Q{x - 20} 452 {x - 2} 436 L{x + 6} 270 Q{x + 10} 200 {x - 10} 176 Z', '#2e3a30', INK, 2.5)
    o += path(f'M{x - 20} 196 L{x - 26} 430 M{x - 36} 230 L{x - 40} 420', 'none', '#1a221c', 2)
    o += path(f'M{x - 12} 180 L{x - 22} 236 L{x - 4} 214 Z', '#3e4c40', INK, 1.5)
    for y in (260, 300, 340):
        o += ell(x - 8, y, 3, 3, 'url(#brass)', INK, 1)
    o += path(f'M{x - 44} 270 Q{x - 48} 360 {x - 46} 430', 'none', '#5a6a5c', 2, ' opacity=".5"')
    # the umbrella stand's front
    o += path(f'M{x - 40} 448 Q{x - 8} 456 {x + 24} 448 L{x + 20} 556 L{x - 36} 556 Z', '#3a4a44', INK, 2)
    o += path(f'M{x - 34} 470 Q{x - 8} 476 {x + 20} 470 M{x - 33} 530 Q{x - 8} 536 {x + 19} 530', 'none', '#b08a3e', 3)
    o += path(f'M{x - 30} 460 L{x - 28} 548', 'none', '#8aa49a', 2.5, ' opacity=".5"')
    return svg(o, HDEFS, 'A greatcoat on the coat stand and the umbrella stand at its foot, drawn over the umbrella; clear elsewhere.')

def front_vase():
    """A vase of dried flowers on the console, before the scissors."""
    o = ell(452, 472, 30, 6, 'url(#shadow)', None)
    o += path('M430 470 Q422 440 434 420 Q438 410 436 398 L468 398 Q466 410 470 420 Q482 440 474 470 Z', '#2a4a5a', INK, 2.2)
    o += path('M436 430 Q432 446 436 462', 'none', '#8ab0c0', 2, ' opacity=".6"')
    o += path('M430 404 L474 404', 'none', '#b08a3e', 3)
    for dx, top, c in ((-30, 300, '#b07a3a'), (-12, 286, '#c8a050'), (6, 292, '#9a4a3a'), (24, 306, '#c8a050'), (40, 320, '#8a6a3a')):
        o += path(f'M452 400 Q{452 + dx * .5} {(400 + top) / 2} {452 + dx} {top}', 'none', '#4a3a1a', 2)
        o += ell(452 + dx, top, 9, 7, c, INK, 1.5)
    return svg(o, HDEFS, 'A vase of dried flowers on the console, drawn over the scissors; clear elsewhere.')

def front_banister():
    """The banister along the stairwell, its balusters before the step where the horseshoe lies."""
    o = ''
    for k in range(9):
        x = 790 + k * 28
        o += rect(x, 462, 9, 82, 'url(#woodV)', INK, 1.5, 2)
        o += ell(x + 4.5, 500, 7, 5, '#5a341b', INK, 1.2)
    o += rect(770, 448, 254, 16, 'url(#woodH)', INK, 2.5, 4)
    o += line(772, 451, 1022, 451, '#a06a3a', 1.2, ' opacity=".7"')
    o += rect(752, 420, 30, 128, 'url(#woodV)', INK, 2.5, 3)                 # newel post
    o += ell(767, 416, 18, 12, '#5a341b', INK, 2)
    o += ell(767, 406, 10, 9, 'url(#brass)', INK, 1.5)
    # and the first of the lower balusters, rising from the steps below
    for k in range(4):
        x = 864 + k * 42
        o += rect(x, 540 + k * 36 - 70, 9, 80, 'url(#woodV)', INK, 1.5, 2)
    o += path('M840 476 L1024 608 L1024 624 L840 492 Z', 'url(#woodH)', INK, 2)
    return svg(o, HDEFS, 'The banister of the stairwell, drawn over the horseshoe; clear elsewhere.')

FRONTS = {'HallwayFrontCoat': front_coat, 'HallwayFrontVase': front_vase, 'HallwayFrontBanister': front_banister}

def write_all():
    os.makedirs(OUT, exist_ok=True)
    open(f'{OUT}/Hallway.svg', 'w').write(background())
    for n, f in FRONTS.items():
        open(f'{OUT}/{n}.svg', 'w').write(f())
    with open(f'{OUT}/Hallway.placement', 'w') as p:
        p.write('# The hallway (Location_01_02): its objects and foreground pieces in drawing order, over the\n'
                '# background Hallway.png (1024 x 768).\n'
                '#   NAME LEFT TOP WIDTH HEIGHT ANGLE   an object, gfx\\Objects\\Hallway\\NAME.png; ANGLE in degrees,\n'
                '#                                      clockwise about the top-left corner\n'
                '#   OCCLUDER NAME                      a foreground piece, gfx\\Locations\\Hallway\\NAME.png at 0,0\n')
        for e in PLACES:
            p.write(f'OCCLUDER {e[1]}\n' if e[0] == 'OCCLUDER' else ' '.join(str(v) for v in e) + '\n')

if __name__ == '__main__':
    write_all()
