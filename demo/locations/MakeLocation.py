#!/usr/bin/env python3
r"""Writes a location document (.loc) from its authored template and the placement of its scene.

Usage: MakeLocation.py TEMPLATE PLACEMENT OUTPUT [--scale S] [--scene NAME]

TEMPLATE is a location document as authored (see Location_01_01.template.loc for its rules): the
location's attributes, script, animations, music and events, and every object with what is not
geometry. PLACEMENT lists where the scene's objects lie, in drawing order, in the scene's drawing
coordinates (the scene folder's *.placement). Every rectangle is multiplied by S (800/1024 by
default: the scene is drawn at 1024 x 768 and shown in the 800 x 600 frame), exactly: S = 25/32
keeps whole coordinates exact in a 32-bit float. The placed pictures are the scene's: NAME (Study
by default) names their folders gfx\Objects\NAME, gfx\Figures\NAME and gfx\Locations\NAME.
OUTPUT is written in UTF-8 with LF line ends; the build passes it through `gloamwick-tool xml
format` for the engine's layout. Any authoring fault (an object placed but not described,
described but not placed, a duplicate ID, an unknown name in an animation value) stops with a
message naming it.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction
from types import SimpleNamespace

def folders(scene):
    """The folders (graphic URLs) of a scene's objects, figures and foreground pieces, which a
    placement line names."""
    return f'Objects\\{scene}\\', f'Figures\\{scene}\\', f'Locations\\{scene}\\'

# The attributes of an "Object" in the order the engine writes them.
OBJECT_ORDER = ['ID', 'GroupID', 'LocationBehaviorName', 'InventoryBehaviorName', 'GfxURL', 'IconURL',
                'TakenURL', 'CursorURL', 'FullCursor', 'Left', 'Top', 'Width', 'Height', 'Angle', 'Color',
                'HiddenBy', 'Caption', 'TakingCount', 'Visible', 'IsTool', 'ExtentHit', 'AllowMouse',
                'SavedElapsedTime', 'BackPackCursorURL', 'PageMin', 'PageMax', 'PageSpace', 'DenyHint',
                'HotSpot', 'PickingSfx', 'UsingSfx']
GEOMETRY = ('Left', 'Top', 'Width', 'Height')
STRING_TYPE = '8'  # the dynamic attribute type of a string


class AuthoringError(Exception):
    pass


def number(value):
    """A number as the document shows it: no trailing zeros, no exponent."""
    text = f'{float(value):.6f}'.rstrip('0').rstrip('.')
    return '0' if text in ('', '-0') else text


def read_placement(file):
    """(kind, name, [left, top, width, height, angle]) per line; kind is 'object', 'figure' or
    'occluder'."""
    items = []
    with open(file, encoding='utf-8') as stream:
        for line_no, line in enumerate(stream, 1):
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            try:
                if words[0] == 'OCCLUDER' and len(words) == 2:
                    items.append(('occluder', words[1], None))
                elif words[0] == 'FIGURE' and len(words) == 7:
                    items.append(('figure', words[1], [Fraction(word) for word in words[2:]]))
                elif len(words) == 6:
                    items.append(('object', words[0], [Fraction(word) for word in words[1:]]))
                else:
                    raise ValueError
            except ValueError:
                raise AuthoringError(f'{file}:{line_no}: malformed line: {line.rstrip()}')
    return items


def placed_ids(items):
    """The object ID of each placement line: its name, or NAME1, NAME2, ... for a name placed more
    than once."""
    counts = {}
    for kind, name, _ in items:
        counts[name] = counts.get(name, 0) + 1
    seen, ids = {}, []
    for kind, name, _ in items:
        seen[name] = seen.get(name, 0) + 1
        ids.append(name if counts[name] == 1 else f'{name}{seen[name]}')
    return ids


def ordered(element):
    """Element with its attributes in the engine's order (others after them, as authored)."""
    attrs = dict(element.attrib)
    element.attrib.clear()
    for name in OBJECT_ORDER:
        if name in attrs:
            element.set(name, attrs.pop(name))
    for name, value in attrs.items():
        element.set(name, value)
    return element


def scale_geometry(element, scale):
    for name in GEOMETRY:
        if name not in element.attrib:
            raise AuthoringError(f'object {element.get("ID")} has no "{name}"')
        element.set(name, number(Fraction(element.get(name)) * scale))


def complete_dyn_properties(element):
    for prop in element.iter('DynProperty'):
        if prop.get('Type') is None:
            prop.set('Type', STRING_TYPE)
        # "Name", "Type", "Value" as the engine writes them.
        ordered_attrs = {key: prop.attrib[key] for key in ('Name', 'Type', 'Value') if key in prop.attrib}
        prop.attrib.clear()
        prop.attrib.update(ordered_attrs)


def make(template_file, placement_file, scale, scene='Study'):
    object_folder, figure_folder, scene_folder = folders(scene)
    root = ET.parse(template_file).getroot()
    if root.tag != 'Location':
        raise AuthoringError(f'{template_file}: the document element is not "Location"')
    items = read_placement(placement_file)
    ids = placed_ids(items)

    authored = {}
    for element in root.findall('Object'):
        object_id = element.get('ID')
        if not object_id:
            raise AuthoringError(f'{template_file}: an "Object" without "ID"')
        if object_id.lower() in authored:
            raise AuthoringError(f'{template_file}: object {object_id} is described twice')
        authored[object_id.lower()] = element
    markers = root.findall('Placement')
    if len(markers) != 1:
        raise AuthoringError(f'{template_file}: one "Placement" element is needed')

    # The placed objects, in placement order.
    placed, geometry = [], {}
    for (kind, name, values), object_id in zip(items, ids):
        element = authored.pop(object_id.lower(), None)
        if element is None:
            if kind != 'occluder':
                raise AuthoringError(
                    f'{placement_file}: {object_id} is placed but not described in {template_file}')
            element = ET.Element('Object', {'ID': object_id, 'AllowMouse': 'False'})
        elif 'Left' in element.attrib:
            raise AuthoringError(f'{template_file}: {object_id} is placed, and has a rectangle of its own')
        if kind == 'occluder':
            values = [0, 0, 1024, 768, 0]
            folder = scene_folder
        else:
            folder = figure_folder if kind == 'figure' else object_folder
        element.set('GfxURL', element.get('GfxURL') or f'{folder}{name}.png')
        for attr_name, value in zip(GEOMETRY + ('Angle',), values):
            element.set(attr_name, str(value))
        if values[4] == 0:
            del element.attrib['Angle']
        else:
            element.set('Angle', number(values[4]))
        scale_geometry(element, scale)
        placed.append(element)
    for object_id, element in authored.items():
        if 'Left' not in element.attrib:
            raise AuthoringError(f'{template_file}: {element.get("ID")} is described but not placed')
        scale_geometry(element, scale)

    # The document: the template's children in order, the placed objects at the marker.
    children = list(root)
    for child in children:
        root.remove(child)
    placed_set = set(map(id, placed))
    for child in children:
        if child.tag == 'Placement':
            root.extend(placed)
            continue
        if id(child) in placed_set:
            continue
        if child.tag == 'Script' and child.get('File'):
            child = script_element(template_file, child.get('File'))
        root.append(child)

    # Every object's rectangle in the frame, which animation values may name.
    for element in root.findall('Object'):
        ordered(element)
        complete_dyn_properties(element)
        geometry[element.get('ID')] = SimpleNamespace(
            **{name: float(element.get(name)) for name in GEOMETRY})
    for animations in root.findall('Animations'):
        for term in animations.iter():
            for name, value in term.attrib.items():
                if '{' in value:
                    term.set(name, evaluate(value, geometry))
    return root


def script_element(template_file, file):
    path = os.path.join(os.path.dirname(os.path.abspath(template_file)), file)
    with open(path, encoding='utf-8') as stream:
        element = ET.Element('Script')
        element.text = stream.read()
    return element


def evaluate(value, geometry):
    def one(match):
        try:
            return number(eval(match.group(1), {'__builtins__': {}}, geometry))
        except Exception as error:
            raise AuthoringError(f'animation value "{match.group(0)}": {error}')
    return re.sub(r'\{([^}]*)\}', one, value)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('template')
    parser.add_argument('placement')
    parser.add_argument('output')
    parser.add_argument('--scale', default='25/32', help='frame size over scene size (25/32)')
    parser.add_argument('--scene', default='Study', help='the folder name of the scene\'s pictures (Study)')
    args = parser.parse_args()
    try:
        root = make(args.template, args.placement, Fraction(args.scale), args.scene)
    except (AuthoringError, ET.ParseError, OSError) as error:
        sys.exit(f'MakeLocation.py: {error}')
    ET.indent(root, '  ')
    with open(args.output, 'w', encoding='utf-8', newline='\n') as stream:
        stream.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        stream.write(ET.tostring(root, encoding='unicode'))
        stream.write('\n')


if __name__ == '__main__':
    main()
