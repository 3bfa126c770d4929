"""The one factor by which the programs' host draws a form: its design pixels
(client sizes, control positions) times the window's design scale, the same
for width and height. A script reads the factor off a window whose design
size it knows and finds the form's design places with it."""

TOLERANCE = 8  # pixels a shown form may lie off its design size times the factor


def design_scale(shown, design):
    """The factor of a client area `shown` (width, height) drawn from `design`
    (width, height): the width's ratio, when the height fits it too within the
    tolerance and it lies between 1 and 1.5 (the host's font is the design's
    or wider); None otherwise."""
    scale = shown[0] / design[0]
    if not 1.0 <= scale <= 1.5 or abs(round(design[1] * scale) - shown[1]) > TOLERANCE:
        return None
    return scale


def scaled(point, scale):
    """A design point of a form on the host, each coordinate rounded."""
    return (round(point[0] * scale), round(point[1] * scale))
