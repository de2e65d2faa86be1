#!/usr/bin/env python3
# Writes the layers of the conservatory's finale beside this file, each on the whole 1024 x 768
# canvas and clear but for its piece, so that the scene's animation ("Finale" in
# locations/Location_02_01.template.loc) places them all at 0,0 and only moves and fades them:
#   FinaleMoonbeam.svg  the shaft of moonlight from the moon down onto the opened plant case
#   FinaleMotes.svg     the dust hanging in the shaft, which the animation lets sink
#   FinaleLetter.svg    the letter hidden among the ferns, risen above the case
#   FinaleGlow.svg      the soft glow round the letter that pulses while the scene waits for a click
#   FinaleCat.svg       the cat's silhouette outside the glass, lit from the moon's side; also the
#                       picture of the object CatAtGlass, which stays once the scene is over
# It draws with the study's pens and colours (../MakeStudy.py). The letter's centre, LETTER, is
# where the animation scales and turns it about; the dust is scattered from a fixed seed.
# python3 MakeFinale.py [FOLDER]
import os, random, sys
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from MakeStudy import INK, rect, path, ell, line, lg, rg, svg

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

# The letter's centre over the opened case (the case spans 800..984 across, its box top at 300).
LETTER = (892, 250)
# The moon of the glasshouse's sky (Conservatory.svg) and the floor of the shaft of light.
MOON = (840, 120)
# The middle of the cat's seat on the knee wall, outside the glass: between the pots and the sack on
# the bench, which stand in front of the glass and so must not be overlapped.
CAT = (505, 441)
BLUR = ('<filter id="soft" x="-20%" y="-20%" width="140%" height="140%">'
        '<feGaussianBlur stdDeviation="9"/></filter>\n')


def moonbeam():
    defs = lg('beam', [(0, '#e6eeff', .62), (.55, '#c8d6f4', .34), (1, '#aebee8', .16)]) + BLUR
    defs += rg('pool', [(0, '#eef4ff', .7), (.6, '#c8d6f4', .25), (1, '#aebee8', 0)])
    mx, my = MOON
    o = '<g filter="url(#soft)">\n'
    o += path(f'M{mx - 30} {my - 20} L{mx + 26} {my - 20} L1004 468 L766 468 Z', 'url(#beam)', None)
    o += '</g>\n'
    # where the light lands: the case's raised lid and the tiles below it
    o += ell(892, 300, 112, 20, 'url(#pool)', None)
    o += ell(890, 560, 130, 22, 'url(#pool)', None, 0, ' opacity=".6"')
    return svg(o, defs, 'The finale: the shaft of moonlight falling on the opened plant case.')


def motes():
    R = random.Random(2101)
    o = ''
    for k in range(34):
        t = R.uniform(.05, .95)  # how far down the shaft
        left = (MOON[0] - 30) + (766 - (MOON[0] - 30)) * t
        right = (MOON[0] + 26) + (1004 - (MOON[0] + 26)) * t
        x = R.uniform(left + 10, right - 10)
        y = MOON[1] - 20 + (468 - MOON[1] + 20) * t
        o += ell(x, y, R.uniform(1.2, 2.6), R.uniform(1.2, 2.6), '#f2f6ff', None, 0,
                 f' opacity="{R.uniform(.35, .85):.2f}"')
    return svg(o, '', 'The finale: dust hanging in the moonlight.')


def letter():
    cx, cy = LETTER
    w, h = 92, 60
    x0, y0 = cx - w / 2, cy - h / 2
    defs = lg('paper', [(0, '#f6eed8'), (1, '#d8c8a0')])
    defs += rg('wax', [(0, '#c8383a'), (.7, '#8a1a1e'), (1, '#5a0c10')], .4, .35, .6)
    o = f'<g transform="rotate(-8 {cx} {cy})">\n'
    o += rect(x0 + 4, y0 + 6, w, h, '#000000', None, 0, 3, ' opacity=".25"')
    o += rect(x0, y0, w, h, 'url(#paper)', INK, 2, 3)
    # the folds of the envelope's back and its flap
    o += path(f'M{x0 + 2} {y0 + h - 2} L{cx} {cy + 4} L{x0 + w - 2} {y0 + h - 2}', 'none', '#8a7650', 1.4)
    o += path(f'M{x0 + 2} {y0 + 2} L{cx} {cy + 8} L{x0 + w - 2} {y0 + 2}', '#ece0c0', INK, 1.6)
    # the seal, pressed with a T
    o += ell(cx, cy + 8, 11, 10, 'url(#wax)', INK, 1.4)
    o += path(f'M{cx - 5} {cy + 3} L{cx + 5} {cy + 3} M{cx} {cy + 3} L{cx} {cy + 14}', 'none', '#f0a0a0', 1.6,
              ' opacity=".7"')
    o += '</g>\n'
    return svg(o, defs, 'The finale: the letter hidden in the plant case, risen above it.')


def glow():
    cx, cy = LETTER
    defs = rg('halo', [(0, '#fff6d0', .85), (.3, '#f8e4a8', .45), (.65, '#e8c880', .15), (1, '#d0a860', 0)])
    return svg(ell(cx, cy, 124, 110, 'url(#halo)', None), defs,
               'The finale: the glow round the letter, which pulses while the scene waits for a click.')


def cat():
    cx, by = CAT
    body = (f'M{cx - 34} {by} C{cx - 44} {by - 44} {cx - 30} {by - 72} {cx - 12} {by - 78} '
            f'L{cx + 12} {by - 78} C{cx + 32} {by - 72} {cx + 46} {by - 44} {cx + 36} {by} Z')
    head = (f'M{cx - 22} {by - 86} C{cx - 24} {by - 98} {cx - 20} {by - 106} {cx - 17} {by - 110} '
            f'L{cx - 15} {by - 128} L{cx - 3} {by - 113} C{cx + 2} {by - 114} {cx + 6} {by - 114} {cx + 9} {by - 113} '
            f'L{cx + 20} {by - 128} L{cx + 22} {by - 109} C{cx + 27} {by - 102} {cx + 27} {by - 92} {cx + 22} {by - 84} '
            f'C{cx + 14} {by - 74} {cx - 12} {by - 74} {cx - 22} {by - 86} Z')
    # the tail curled round the front paws, within the body's width
    tail = f'M{cx + 30} {by - 6} C{cx + 22} {by + 1} {cx - 8} {by + 1} {cx - 26} {by - 8}'
    fill = '#0c0a14'
    o = path(body, fill, '#2a3050', 2) + path(head, fill, '#2a3050', 2)
    o += path(tail, 'none', '#2a3050', 11, ' stroke-linecap="round"')
    o += path(tail, 'none', fill, 7, ' stroke-linecap="round"')
    # moonlight on the side towards the moon
    o += path(f'M{cx + 14} {by - 77} C{cx + 32} {by - 70} {cx + 44} {by - 44} {cx + 36} {by - 4}', 'none', '#9fb2dc', 2.2,
              ' opacity=".75" stroke-linecap="round"')
    o += path(f'M{cx + 20} {by - 126} L{cx + 22} {by - 109} C{cx + 27} {by - 102} {cx + 27} {by - 92} {cx + 22} {by - 84}',
              'none', '#9fb2dc', 1.8, ' opacity=".75" stroke-linecap="round"')
    # the eyes catch the light
    defs = rg('eyeGlow', [(0, '#ffe890', .7), (1, '#f0c040', 0)])
    for ex in (cx - 8, cx + 11):
        o += ell(ex, by - 96, 9, 7, 'url(#eyeGlow)', None)
        o += ell(ex, by - 96, 4.6, 3.4, '#f4d050', None)
        o += line(ex, by - 98.6, ex, by - 93.4, '#1a1000', 1.6)
    return svg(o, defs, 'The finale: the cat outside the glass, seen against the moonlit garden.')


for name, draw in (('FinaleMoonbeam', moonbeam), ('FinaleMotes', motes),
                   ('FinaleLetter', letter), ('FinaleGlow', glow), ('FinaleCat', cat)):
    with open(os.path.join(OUT, f'{name}.svg'), 'w') as stream:
        stream.write(draw())
