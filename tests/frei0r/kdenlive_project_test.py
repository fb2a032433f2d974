"""Each composition in a project of the form Kdenlive saves, rendered by melt:
two picture clips on two tracks, the upper one starting where the lower one
ends less the composition's length, Kdenlive's own compositing of each track,
and the composition over the overlap with its description's defaults and the
Progress ramp.
Its first frame must be the lower clip exactly, its last the upper clip
exactly, and its middle frame what the shared object renders from the two
whole frames. Moving the iris centre must move the iris.
    kdenlive_project_test.py FREI0R_DIR DESCRIPTION_DIR SAMPLES_DIR"""

import os
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape, quoteattr

from frei0r_host import NAMES, Plugin, differing_pixels, plugin_path, run

frei0r_dir, description_dir, samples = map(os.path.abspath, sys.argv[1:4])
WIDTH, HEIGHT = 320, 180
IN, OUT = 10, 18  # the composition's frames; its middle frame is at Progress 0.5 exactly
CLIP_FRAMES = 30


def clock(frame):
    return "00:00:%06.3f" % (frame / 25.0)


def description_defaults(name):
    """The composition's properties as Kdenlive sets them from its description."""
    root = ElementTree.parse(os.path.join(description_dir, "frei0r_%s.xml" % name)).getroot()
    properties = {}
    for parameter in root.findall("parameter"):
        kind = parameter.get("type")
        value = parameter.get("value") if kind == "fixed" else parameter.get("default")
        properties[parameter.get("name")] = "0=" + value if kind == "animated" else value
    return properties


def project(name, properties):
    producers = "".join("""
 <producer id="producer%d" in="%s" out="%s">
  <property name="length">%d</property>
  <property name="eof">pause</property>
  <property name="resource">%s</property>
  <property name="mlt_service">avformat</property>
  <property name="kdenlive:clip_type">0</property>
  <property name="kdenlive:id">%d</property>
 </producer>""" % (i, clock(0), clock(CLIP_FRAMES - 1), CLIP_FRAMES, escape(os.path.join(samples, picture)), i + 2)
                        for i, picture in enumerate(("in.png", "out.png")))
    # Kdenlive's own compositing of each track over the black one, planted after the compositions.
    track_compositing = "".join("""
  <transition id="transition%d">
   <property name="a_track">0</property>
   <property name="b_track">%d</property>
   <property name="version">0.1</property>
   <property name="mlt_service">frei0r.cairoblend</property>
   <property name="always_active">1</property>
   <property name="internal_added">237</property>
  </transition>""" % (track, track) for track in (1, 2))
    composition = "".join('\n   <property name=%s>%s</property>' % (quoteattr(key), escape(value))
                          for key, value in properties.items())
    return """<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0">
 <profile frame_rate_num="25" sample_aspect_num="1" display_aspect_den="9" colorspace="709" progressive="1"
  description="test" display_aspect_num="16" frame_rate_den="1" width="%(w)d" height="%(h)d" sample_aspect_den="1"/>%(producers)s
 <playlist id="main_bin">
  <property name="kdenlive:docproperties.version">1.04</property>
  <property name="xml_retain">1</property>
  <entry producer="producer0" in="%(start)s" out="%(end)s"/>
  <entry producer="producer1" in="%(start)s" out="%(end)s"/>
 </playlist>
 <producer id="black_track" in="%(start)s" out="%(end)s">
  <property name="length">2147483647</property>
  <property name="eof">continue</property>
  <property name="resource">black</property>
  <property name="mlt_service">color</property>
  <property name="mlt_image_format">rgba</property>
 </producer>
 <playlist id="playlist0"><entry producer="producer0" in="%(start)s" out="%(out)s"/></playlist>
 <playlist id="playlist1"/>
 <tractor id="tractor0" in="%(start)s" out="%(end)s">
  <track hide="audio" producer="playlist0"/>
  <track hide="audio" producer="playlist1"/>
 </tractor>
 <playlist id="playlist2">
  <blank length="%(in)s"/>
  <entry producer="producer1" in="%(start)s" out="%(upper_end)s"/>
 </playlist>
 <playlist id="playlist3"/>
 <tractor id="tractor1" in="%(start)s" out="%(end)s">
  <track hide="audio" producer="playlist2"/>
  <track hide="audio" producer="playlist3"/>
 </tractor>
 <tractor id="tractor2" in="%(start)s" out="%(end)s">
  <track producer="black_track"/>
  <track producer="tractor0"/>
  <track producer="tractor1"/>
  <transition id="transition0" in="%(in)s" out="%(out)s">
   <property name="a_track">1</property>
   <property name="b_track">2</property>
   <property name="version">1</property>
   <property name="mlt_service">frei0r.%(name)s</property>
   <property name="kdenlive_id">frei0r.%(name)s</property>%(composition)s
  </transition>
%(track_compositing)s
 </tractor>
</mlt>
""" % {"w": WIDTH, "h": HEIGHT, "producers": producers, "start": clock(0), "end": clock(CLIP_FRAMES - 1),
       "in": clock(IN), "out": clock(OUT), "upper_end": clock(CLIP_FRAMES - 1 - IN), "name": name,
       "composition": composition, "track_compositing": track_compositing}


def render(work, name, properties):
    """The project's frames as RGBA bytes, one entry per frame."""
    path = os.path.join(work, name + ".kdenlive")
    with open(path, "w") as file:
        file.write(project(name, properties))
    raw = os.path.join(work, name + ".rgba")
    env = dict(os.environ, FREI0R_PATH=frei0r_dir + ":/usr/lib/frei0r-1")
    run(["melt", path, "-consumer", "avformat:" + raw, "f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgba"], env=env)
    data = open(raw, "rb").read()
    size = WIDTH * HEIGHT * 4
    return [data[i:i + size] for i in range(0, len(data), size)]


failures = []
with tempfile.TemporaryDirectory() as work:
    for name in NAMES:
        properties = description_defaults(name)
        frames = render(work, name, properties)
        if len(frames) != CLIP_FRAMES:
            failures.append("%s: %d frames rendered, not %d" % (name, len(frames), CLIP_FRAMES))
            continue
        lower, upper = frames[IN - 1], frames[OUT + 1]
        first, middle, last = frames[IN], frames[(IN + OUT) // 2], frames[OUT]
        plugin = Plugin(plugin_path(frei0r_dir, name))
        values = {key: (float(value.split("=")[-1]) if key != "Control image" else value)
                  for key, value in properties.items() if key in {p["name"] for p in plugin.params}}
        values["Progress"] = 0.5
        expected = plugin.render(lower, upper, WIDTH, HEIGHT, values)
        off_first, off_last = differing_pixels(first, lower), differing_pixels(last, upper)
        off_middle = differing_pixels(middle, expected)
        changed = min(differing_pixels(middle, lower), differing_pixels(middle, upper))
        print("%s: pixels off the lower clip at the start %d, off the upper clip at the end %d, off the object's "
              "middle frame %d; the middle frame differs from both clips in at least %d" %
              (name, off_first, off_last, off_middle, changed))
        if off_first or off_last or off_middle or changed < WIDTH * HEIGHT // 20:
            failures.append(name)

    # The iris centre, as numbers at start and at end, moves the iris: a
    # small iris off to one side changes that side of the frame only.
    halves = {"left": (0, 0, WIDTH // 2, HEIGHT), "right": (WIDTH // 2, 0, WIDTH, HEIGHT),
              "top": (0, 0, WIDTH, HEIGHT // 2), "bottom": (0, HEIGHT // 2, WIDTH, HEIGHT)}
    for x, y, side, other in ((0.35, 0.5, "left", "right"), (0.65, 0.5, "right", "left"),
                              (0.5, 0.35, "top", "bottom"), (0.5, 0.65, "bottom", "top")):
        properties = description_defaults("iris")
        for end in ("start", "end"):
            properties["Center X at " + end] = "0=%g" % x
            properties["Center Y at " + end] = "0=%g" % y
            properties["Radius at " + end] = "0=0.1"
        frames = render(work, "iris", properties)
        lower, middle = frames[IN - 1], frames[(IN + OUT) // 2]
        near = differing_pixels(middle, lower, halves[side], WIDTH)
        far = differing_pixels(middle, lower, halves[other], WIDTH)
        print("iris centred at %g, %g: changed pixels in the %s half %d, in the %s half %d" %
              (x, y, side, near, other, far))
        if near < WIDTH * HEIGHT // 20 or far != 0:
            failures.append("iris centre %g, %g" % (x, y))

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
