#!/usr/bin/env python3
"""Draws the monitor's small pictures as XPM files: the robot's head seen from the front
(28 x 35) and its body seen from above (52 x 86) for the radars, and the program icon."""

PALETTE = {
    ' ': 'None',
    'k': '#202020',  # outline
    'g': '#A0A0A8',  # shell
    'l': '#D8D8E0',  # highlight
    'd': '#606068',  # shade
    'e': '#30C030',  # eye lights
    'r': '#C03030',  # mouth / tail light
}


def canvas(w, h):
    return [[' '] * w for _ in range(h)]


def ellipse(c, cx, cy, rx, ry, fill, outline='k'):
    for y in range(len(c)):
        for x in range(len(c[0])):
            d = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2
            if d <= 1.0:
                inner = ((x + 0.5 - cx) / (rx - 1)) ** 2 + ((y + 0.5 - cy) / (ry - 1)) ** 2
                c[y][x] = fill if inner <= 1.0 else outline


def rect(c, x0, y0, x1, y1, fill):
    for y in range(y0, y1):
        for x in range(x0, x1):
            c[y][x] = fill


def write(name, c):
    used = sorted({ch for row in c for ch in row})
    w, h = len(c[0]), len(c)
    lines = ['/* XPM */', 'static const char* %s[] = {' % name.replace('.', '_'),
             '"%d %d %d 1",' % (w, h, len(used))]
    lines += ['"%s c %s",' % (ch, PALETTE[ch]) for ch in used]
    lines += ['"%s",' % ''.join(row) for row in c]
    lines[-1] = lines[-1].rstrip(',')
    lines.append('};')
    with open(name + '.xpm', 'w') as f:
        f.write('\n'.join(lines) + '\n')


def head():
    c = canvas(28, 35)
    ellipse(c, 4.5, 9, 4.5, 8, 'd')     # ears
    ellipse(c, 23.5, 9, 4.5, 8, 'd')
    ellipse(c, 14, 16, 11, 14, 'g')     # skull
    ellipse(c, 14, 12, 6, 4, 'l', 'l')     # forehead shine
    rect(c, 7, 15, 21, 19, 'k')         # visor
    rect(c, 9, 16, 11, 18, 'e')         # eyes
    rect(c, 17, 16, 19, 18, 'e')
    ellipse(c, 14, 26, 5, 6, 'l')       # muzzle
    rect(c, 12, 29, 16, 30, 'r')        # mouth
    return c


def body():
    c = canvas(52, 86)
    for x0, y0 in ((4, 22), (40, 22), (4, 58), (40, 58)):   # legs, seen from above
        ellipse(c, x0 + 4, y0 + 7, 4, 7, 'd')
    ellipse(c, 26, 46, 17, 28, 'g')     # back
    ellipse(c, 26, 40, 9, 14, 'l', 'l')    # back shine
    ellipse(c, 8, 9, 3, 6, 'd')         # ears
    ellipse(c, 44, 9, 3, 6, 'd')
    ellipse(c, 26, 12, 12, 11, 'g')     # head at the top
    rect(c, 21, 4, 31, 6, 'k')          # visor seen from above
    ellipse(c, 26, 80, 3, 5, 'd')       # tail
    rect(c, 25, 78, 27, 80, 'r')
    return c


def icon():
    c = canvas(32, 32)
    ellipse(c, 5, 9, 5, 8, 'd')
    ellipse(c, 27, 9, 5, 8, 'd')
    ellipse(c, 16, 16, 13, 15, 'g')
    rect(c, 7, 13, 25, 18, 'k')
    rect(c, 10, 14, 13, 17, 'e')
    rect(c, 19, 14, 22, 17, 'e')
    ellipse(c, 16, 25, 6, 5, 'l')
    return c


write('radar_head', head())
write('radar_body', body())
write('korvalis', icon())
