#!/usr/bin/env python3
# Writes the conservatory's scene drawings beside this file: the background Conservatory.svg, the
# plant case with its lid raised (ConservatoryCaseOpen.svg), the foreground pieces
# ConservatoryFront*.svg (each on the whole 1024 x 768 canvas, clear but for its piece) and
# Conservatory.placement, where the objects lie in drawing order. It draws with the study's pens and
# colours (../MakeStudy.py), so that the rooms look of one house; the contact shadows are cast at
# the placed objects, so a changed placement is made here and the drawings written again:
# python3 MakeConservatory.py [FOLDER]. The leaves and tiles are drawn from a fixed seed.
import math, os, random, sys
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from MakeStudy import DEFS, INK, W, H, rect, path, ell, line, lg, rg, svg, rot_corners

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
IRON = '#1a241e'

CDEFS = DEFS
CDEFS += lg('dusk', [(0, '#141a3a'), (.45, '#3a2e5a'), (.8, '#8a4a5a'), (1, '#d08a58')])
CDEFS += lg('brick', [(0, '#5a2a1e'), (1, '#3a1a12')])
CDEFS += lg('leafG', [(0, '#3a6a2a'), (1, '#14300e')])
CDEFS += lg('leafD', [(0, '#2a5020'), (1, '#0e200a')])
CDEFS += lg('terraP', [(0, '#4a1a0a'), (.35, '#b8643a'), (.7, '#8a3e1e'), (1, '#3a1408')], 0, 0, 1, 0)
CDEFS += lg('stoneS', [(0, '#8a8478'), (1, '#4a463e')])
CDEFS += lg('caseGlass', [(0, '#2a4a44', .55), (.5, '#16302c', .45), (1, '#3a5a52', .6)], 0, 0, 1, 1)
CDEFS += lg('rust', [(0, '#6a3418'), (.5, '#a0582a'), (1, '#4a2010')], 0, 0, 1, 0)
CDEFS += rg('lanternGlow', [(0, '#ffd890', .85), (.3, '#f0a040', .35), (1, '#a0500a', 0)])
CDEFS += lg('hallLight', [(0, '#f4cc7a'), (1, '#8a5420')], 1, 0, 0, 1)
CDEFS += ('<pattern id="tiles" width="48" height="48" patternUnits="userSpaceOnUse">'
          '<rect width="48" height="48" fill="#6a5a48"/><rect width="24" height="24" fill="#3a2a20"/>'
          '<rect x="24" y="24" width="24" height="24" fill="#3a2a20"/>'
          '<path d="M0 0 H48 V48" fill="none" stroke="#1a120c" stroke-width="1.5"/></pattern>\n')

# ---------------------------------------------------------------- placements
# As in the study: name, left, top, width, height, angle; ('OCCLUDER', name).
PLACES = [
    ('Birdhouse', 262, 104, 82, 110, 0),
    ('Butterfly', 600, 84, 98, 78, -12),
    ('Pear', 372, 170, 70, 98, 0),
    ('Lemon', 462, 236, 86, 66, 12),
    ('OCCLUDER', 'ConservatoryFrontLeaves'),
    ('Acorn', 218, 392, 66, 86, 0),
    ('FlowerPot', 330, 346, 82, 98, 0),
    ('Trowel', 470, 400, 134, 58, -8),
    ('Seashell', 646, 330, 90, 82, 0),
    ('Beetle', 722, 426, 74, 90, 20),
    ('WateringCan', 130, 470, 130, 94, 0),
    ('OCCLUDER', 'ConservatoryFrontFern'),
    ('Mushroom', 372, 482, 82, 82, 0),
    ('Snail', 518, 494, 98, 70, 0),
    ('OCCLUDER', 'ConservatoryFrontPots'),
    ('Frog', 690, 490, 90, 74, 0),
    ('Pinecone', 904, 500, 68, 94, -14),
]
# Objects that hang or cling rather than rest on something: no contact shadow.
HANGING = ('Birdhouse', 'Butterfly', 'Pear', 'Lemon', 'Beetle')

def contact_shadows():
    out = ''
    for p in PLACES:
        if p[0] == 'OCCLUDER' or p[0] in HANGING: continue
        n, l, t, w, h, a = p
        cs = rot_corners(l, t, w, h, a)
        xs = [c[0] for c in cs]; ys = [c[1] for c in cs]
        cx = (min(xs) + max(xs)) / 2
        out += ell(cx + 6, max(ys) - 4, (max(xs) - min(xs)) * .42, 7, 'url(#shadow)', None, 0, ' opacity=".85"')
    return out

def leaf(x, y, length, angle, fill='url(#leafG)', width=.34):
    """A pointed leaf from (x, y) towards angle (degrees, 0 = right), its midrib drawn."""
    a = math.radians(angle)
    tx, ty = x + length * math.cos(a), y + length * math.sin(a)
    nx, ny = -math.sin(a) * length * width, math.cos(a) * length * width
    mx, my = (x + tx) / 2, (y + ty) / 2
    d = f'M{x:.1f} {y:.1f} Q{mx + nx:.1f} {my + ny:.1f} {tx:.1f} {ty:.1f} Q{mx - nx:.1f} {my - ny:.1f} {x:.1f} {y:.1f} Z'
    return path(d, fill, INK, 1.4) + line(x, y, tx, ty, '#0a1a08', .9, ' opacity=".7"')

def frond(x, y, length, angle, bend, R, fill='url(#leafG)'):
    """A fern frond: a curved stem with leaflets along it."""
    o, px, py, a = '', x, y, angle
    steps = 9
    for k in range(steps):
        a += bend
        nx = px + length / steps * math.cos(math.radians(a)); ny = py + length / steps * math.sin(math.radians(a))
        o += line(px, py, nx, ny, '#14300e', 3)
        size = length / steps * 1.5 * (1 - k / (steps + 2))
        o += leaf(nx, ny, size, a - 60 + R.uniform(-8, 8), fill, .3)
        o += leaf(nx, ny, size, a + 60 + R.uniform(-8, 8), fill, .3)
        px, py = nx, ny
    return o

# ---------------------------------------------------------------- background pieces
def glasshouse():
    """The glass walls and roof at dusk, their iron ribs, the brick knee wall and the tiled floor."""
    o = rect(0, 0, W, 540, 'url(#dusk)', None)
    # the garden beyond: dark hedges and a tree against the last light
    o += path('M0 430 Q80 380 160 410 Q240 370 330 404 Q420 360 520 400 Q620 372 720 398 Q820 360 920 396 '
              'Q980 380 1024 400 L1024 540 L0 540 Z', '#0e1a16', None)
    o += path('M760 400 Q740 300 800 250 Q860 220 900 270 Q950 310 920 400 Z', '#0c1612', None)
    o += ell(840, 120, 26, 26, '#f4ecd0', None, 0, ' opacity=".85"')
    o += ell(840, 120, 80, 80, 'url(#moonGlow)', None, 0, ' opacity=".5"')
    # the roof's slope, then the ribs and glazing bars
    o += path('M0 0 L1024 0 L1024 70 L0 70 Z', '#1e2a3e', None, 0, ' opacity=".55"')
    o += rect(0, 66, W, 10, IRON, INK, 1.5)
    for x in range(0, W + 1, 128):
        o += rect(x - 5, 0, 10, 440, IRON, INK, 1.5)
        o += line(x - 2, 0, x - 2, 440, '#4a5a50', 1, ' opacity=".6"')
        o += path(f'M{x - 40} 76 Q{x} 40 {x + 40} 76', 'none', IRON, 4)
    for x in range(64, W, 128):
        o += line(x, 76, x, 440, IRON, 3)
    for y in (180, 300):
        o += line(0, y, W, y, IRON, 3)
    for x in range(-60, W + 60, 64):
        o += line(x, 0, x + 60, 66, IRON, 2.5, ' opacity=".8"')
    # reflections on the panes
    for x in range(10, W, 128):
        o += path(f'M{x} 90 L{x + 30} 90 L{x + 4} 170 L{x - 10} 170 Z', '#ffffff', None, 0, ' opacity=".05"')
    # the knee wall of brick, capped in stone
    o += rect(0, 440, W, 100, 'url(#brick)', INK, 2)
    for k, y in enumerate(range(452, 540, 14)):
        o += line(0, y, W, y, '#24100a', 1.2)
        for x in range(-20 + (k % 2) * 22, W, 44):
            o += line(x, y - 12, x, y, '#24100a', 1.2)
    o += rect(0, 432, W, 14, 'url(#stoneS)', INK, 2)
    # the tiled floor in perspective
    o += rect(0, 540, W, 228, '#3a2a20', None)
    o += path('M0 540 L1024 540 L1024 768 L0 768 Z', 'url(#tiles)', None, 0,
              ' transform="matrix(1 0 0 1 0 0)" opacity=".9"')
    vx, vy = 512, -300
    for i in range(-12, 26):
        x = i * 48
        t = (768 - vy) / (540 - vy)
        o += line(x, 540, vx + (x - vx) * t, 768, '#1a120c', 1.4, ' opacity=".6"')
    o += rect(0, 540, W, 18, 'url(#shadowDown)', None, 0, ' opacity=".7"')
    return o

def hall_door():
    """The door back to the hallway on the left, ajar, the lamplit house beyond it."""
    o = rect(20, 100, 190, 462, '#2c180c', INK, 2.5)
    o += path('M34 114 L196 114 L196 548 L34 548 Z', 'url(#hallLight)', INK, 2)
    o += path('M34 548 L196 548 L232 620 L10 620 Z', '#ffc070', None, 0, ' opacity=".16" filter="url(#blur4)"')
    # stairs glimpsed beyond, going up to the landing
    for k in range(5):
        o += rect(60 + k * 20, 520 - k * 30, 136 - k * 20, 10, '#5a341b', INK, 1.2)
    # the leaf, open towards the room on its hinges at the left
    o += path('M34 114 L8 96 L8 574 L34 548 Z', '#3a2011', INK, 2.5)
    o += path('M28 132 L14 124 L14 320 L28 326 Z M28 350 L14 346 L14 540 L28 532 Z', 'url(#panelIn)', INK, 1.5)
    o += ell(24, 340, 3.5, 5, 'url(#brass)', INK, 1.2)
    o += rect(16, 92, 198, 10, '#5a341b', INK, 2)
    return o

def citrus_tree(x=440, yb=540):
    """A lemon tree in a tub, its crown against the glass."""
    R = random.Random(7)
    o = ell(x + 8, yb, 80, 10, 'url(#shadow)', None)
    o += path(f'M{x - 6} {yb - 90} Q{x - 10} 300 {x - 2} 210 L{x + 8} 210 Q{x + 4} 300 {x + 8} {yb - 90} Z', 'url(#woodV)', INK, 2)
    o += path(f'M{x} 280 Q{x - 40} 250 {x - 70} 230 M{x + 4} 260 Q{x + 50} 240 {x + 80} 220', 'none', '#3a2011', 5)
    for k in range(70):
        a = R.uniform(0, 2 * math.pi); r = R.uniform(20, 120)
        lx, ly = x + r * math.cos(a) * 1.1, 220 + r * math.sin(a) * .7
        o += leaf(lx, ly, R.uniform(22, 32), R.uniform(0, 360), 'url(#leafD)' if k % 3 else 'url(#leafG)')
    for lx, ly in ((360, 250), (520, 190), (410, 150), (500, 300)):
        o += ell(lx, ly, 11, 9, '#e8c020', INK, 1.4)
    return o

def bench():
    """The potting bench along the knee wall, pots and a sack on it."""
    o = ell(460, 548, 200, 12, 'url(#shadow)', None)
    o += rect(290, 440, 340, 16, 'url(#woodH)', INK, 2.5, 2)
    o += rect(300, 456, 320, 14, '#3a1c0e', INK, 2)
    for lx in (300, 604):
        o += rect(lx, 470, 14, 80, 'url(#woodV)', INK, 1.5)
    o += rect(306, 520, 306, 8, '#3a1c0e', INK, 1.5)
    o += path('M560 440 Q556 400 576 392 L612 392 Q628 402 622 440 Z', '#8a7a58', INK, 2)   # sack of loam
    o += path('M566 400 Q590 388 616 398', 'none', '#5a4a30', 2)
    for px, h in ((420, 30), (448, 24)):
        o += path(f'M{px - 12} {440 - h} L{px + 12} {440 - h} L{px + 9} 440 L{px - 9} 440 Z', 'url(#terraP)', INK, 1.5)
    return o

def plant_stand(x=690, yb=540):
    """A wrought-iron plant stand with a trailing ivy pot."""
    o = ell(x, yb, 60, 8, 'url(#shadow)', None)
    o += path(f'M{x - 50} {yb} L{x - 36} 420 L{x + 36} 420 L{x + 50} {yb}', 'none', IRON, 5)
    o += rect(x - 48, 406, 96, 10, IRON, INK, 1.5)
    o += path(f'M{x - 30} 460 Q{x} 440 {x + 30} 460', 'none', IRON, 3)
    R = random.Random(11)
    for k in range(12):
        o += leaf(x + R.uniform(-60, 60), R.uniform(330, 400), R.uniform(16, 22), R.uniform(60, 120))
    return o

def wardian_case(opened=False):
    """The plant case on its iron legs, right: a glazed box whose hinged lid has rusted shut."""
    x0, y0, w, h = 800, 300, 184, 150
    o = ''
    if not opened:
        o += ell(x0 + w / 2, 560, 110, 10, 'url(#shadow)', None)
        for lx in (x0 + 10, x0 + w - 22):
            o += rect(lx, y0 + h, 12, 106, IRON, INK, 1.5)
        o += rect(x0 + 4, y0 + h + 60, w - 8, 6, IRON, INK, 1.2)
    # the box: ferns and an orchid behind the glass
    o += rect(x0, y0 + h - 20, w, 24, 'url(#rust)', INK, 2)
    o += rect(x0 + 4, y0, w - 8, h - 20, '#0e201a', INK, 2)
    R = random.Random(5)
    for k in range(14):
        o += leaf(x0 + R.uniform(16, w - 16), y0 + h - 24, R.uniform(30, 60), R.uniform(-150, -30), 'url(#leafG)', .25)
    o += ell(x0 + 120, y0 + 50, 10, 8, '#e8a0d0', INK, 1.2) + ell(x0 + 132, y0 + 58, 9, 7, '#f0b8e0', INK, 1.2)
    o += rect(x0 + 4, y0, w - 8, h - 20, 'url(#caseGlass)', None)
    for gx in (x0 + 64, x0 + 124):
        o += line(gx, y0, gx, y0 + h - 20, 'url(#rust)', 4)
    if opened:
        return o
    # the closed lid: a glazed roof with its hasp rusted fast
    o += path(f'M{x0 - 6} {y0} L{x0 + w / 2} {y0 - 64} L{x0 + w + 6} {y0} Z', 'url(#caseGlass)', INK, 2.5)
    o += path(f'M{x0 - 6} {y0} L{x0 + w / 2} {y0 - 64} L{x0 + w + 6} {y0}', 'none', 'url(#rust)', 5)
    o += rect(x0 - 8, y0 - 4, w + 16, 8, 'url(#rust)', INK, 2)
    o += ell(x0 + w / 2, y0 - 68, 8, 8, 'url(#rust)', INK, 1.5)
    o += rect(x0 + w / 2 - 8, y0 - 2, 16, 22, 'url(#rust)', INK, 1.5, 2)
    o += ell(x0 + w / 2, y0 + 12, 3, 3, INK, None)
    for k in range(6):
        o += ell(x0 + 30 + k * 26, y0 + 1, 5, 3, '#c07030', None, 0, ' opacity=".6"')
    return o

def case_open():
    """The plant case with its lid raised on its hinges at the back."""
    x0, y0, w = 800, 300, 184
    o = wardian_case(True)
    # the raised lid is seen from inside, dark and whole: it hides where the shut lid was
    lid = f'M{x0 - 8} {y0 - 6} L{x0 + 20} {y0 - 120} L{x0 + w - 20} {y0 - 120} L{x0 + w + 8} {y0 - 6} Z'
    o += path(lid, '#14262a', INK, 2.5)
    o += path(lid, 'url(#caseGlass)', None)
    o += path(f'M{x0 + 30} {y0 - 110} L{x0 + 60} {y0 - 110} L{x0 + 30} {y0 - 20} L{x0 + 8} {y0 - 20} Z', '#ffffff', None, 0, ' opacity=".08"')
    o += path(f'M{x0 - 8} {y0 - 6} L{x0 + 20} {y0 - 120} L{x0 + w - 20} {y0 - 120} L{x0 + w + 8} {y0 - 6}',
              'none', 'url(#rust)', 5)
    o += line(x0 + w / 2, y0 - 120, x0 + w / 2, y0 - 6, 'url(#rust)', 4)
    o += rect(x0 - 8, y0 - 6, w + 16, 8, '#a0582a', INK, 2)
    o += ell(x0 + w / 2, y0 - 4, 40, 6, '#f8e8a0', None, 0, ' opacity=".35"')
    # a gleam of oil on the freed hinges
    for hx in (x0 + 10, x0 + w - 10):
        o += ell(hx, y0 - 4, 6, 4, '#f0d890', INK, 1)
    return svg(o, CDEFS, 'The plant case with its lid raised, drawn over the shut case once the oil frees it; clear elsewhere.')

def lanterns():
    o = ''
    for x, y in ((160, 210), (620, 230)):
        o += line(x, 76, x, y - 20, IRON, 2)
        o += ell(x, y + 10, 110, 100, 'url(#lanternGlow)', None, 0, ' opacity=".55"')
        o += path(f'M{x - 14} {y - 20} L{x + 14} {y - 20} L{x + 18} {y + 26} L{x - 18} {y + 26} Z', '#f8e0a8', INK, 2, ' opacity=".95"')
        o += line(x, y - 20, x, y + 26, IRON, 2) + rect(x - 20, y + 26, 40, 6, IRON, INK, 1.2)
        o += path(f'M{x - 16} {y - 20} L{x} {y - 34} L{x + 16} {y - 20} Z', IRON, INK, 1.5)
    return o

def overlays():
    o = ell(400, 420, 420, 300, 'url(#fireGlow)', None, 0, ' opacity=".22" style="mix-blend-mode:screen"')
    o += rect(0, 0, W, H, 'url(#vignette)', None)
    return o

def background():
    body = glasshouse() + lanterns() + hall_door() + citrus_tree() + bench() + plant_stand()
    body += wardian_case() + contact_shadows() + overlays()
    return svg(body, CDEFS, 'The conservatory (Location_02_01): a glasshouse at dusk beside the garden, the door back to '
               'the hallway on the left, a lemon tree and a potting bench, and the rusted plant case on the right.')

# ---------------------------------------------------------------- foreground pieces
def front_leaves():
    """A few of the lemon tree's outer leaves, before the pear and the lemon."""
    R = random.Random(21)
    o = ''
    for cx, cy, n in ((400, 238, 6), (500, 286, 6)):
        for k in range(n):
            o += leaf(cx + R.uniform(-24, 24), cy + R.uniform(-14, 14), R.uniform(26, 34), R.uniform(0, 360))
    return svg(o, CDEFS, 'Outer leaves of the lemon tree, drawn over the pear and the lemon; clear elsewhere.')

def front_fern():
    """A fern in an urn at the left, its fronds over the watering can."""
    R = random.Random(3)
    x = 246
    o = ell(x, 592, 60, 8, 'url(#shadow)', None)
    o += path(f'M{x - 36} 590 L{x + 36} 590 L{x + 28} 560 Q{x + 44} 540 {x + 30} 524 L{x - 30} 524 Q{x - 44} 540 {x - 28} 560 Z', 'url(#stoneS)', INK, 2.2)
    o += rect(x - 38, 516, 76, 10, 'url(#stoneS)', INK, 2)
    for angle, bend, length in ((-100, 4, 130), (-70, 5, 140), (-40, 4, 120), (-10, 3, 110), (-130, -3, 120), (-160, -2, 90)):
        o += frond(x, 518, length, angle, bend, R)
    return svg(o, CDEFS, 'A fern in a stone urn, drawn over the watering can; clear elsewhere.')

def front_pots():
    """Pots stood on the tiles before the bench, over the toadstool and the snail."""
    o = ''
    R = random.Random(9)
    for px, w, h in ((452, 62, 52), (612, 70, 44)):
        o += ell(px + 6, 594, w * .6, 7, 'url(#shadow)', None)
        o += path(f'M{px - w / 2} {594 - h} L{px + w / 2} {594 - h} L{px + w / 2 - 8} 594 L{px - w / 2 + 8} 594 Z', 'url(#terraP)', INK, 2)
        o += rect(px - w / 2 - 4, 594 - h - 8, w + 8, 10, 'url(#terraP)', INK, 2)
        for k in range(5):
            o += leaf(px + R.uniform(-14, 14), 594 - h - 6, R.uniform(22, 30), R.uniform(-160, -20))
    return svg(o, CDEFS, 'Pots of seedlings on the floor, drawn over the toadstool and the snail; clear elsewhere.')

FRONTS = {'ConservatoryFrontLeaves': front_leaves, 'ConservatoryFrontFern': front_fern,
          'ConservatoryFrontPots': front_pots}

def write_all():
    os.makedirs(OUT, exist_ok=True)
    open(f'{OUT}/Conservatory.svg', 'w').write(background())
    open(f'{OUT}/ConservatoryCaseOpen.svg', 'w').write(case_open())
    for n, f in FRONTS.items():
        open(f'{OUT}/{n}.svg', 'w').write(f())
    with open(f'{OUT}/Conservatory.placement', 'w') as p:
        p.write('# The conservatory (Location_02_01): its objects and foreground pieces in drawing order, over\n'
                '# the background Conservatory.png (1024 x 768).\n'
                '#   NAME LEFT TOP WIDTH HEIGHT ANGLE   an object, gfx\\Objects\\Conservatory\\NAME.png; ANGLE in\n'
                '#                                      degrees, clockwise about the top-left corner\n'
                '#   OCCLUDER NAME                      a foreground piece, gfx\\Locations\\Conservatory\\NAME.png at 0,0\n')
        for e in PLACES:
            p.write(f'OCCLUDER {e[1]}\n' if e[0] == 'OCCLUDER' else ' '.join(str(v) for v in e) + '\n')

if __name__ == '__main__':
    write_all()
