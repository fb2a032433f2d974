"""Each transition as GStreamer's frei0r mixer element: a gst-launch pipeline
with two test sources and progress=0.5 must give, byte for byte, the frame the
shared object renders from the same two source frames.
    gstreamer_test.py FREI0R_DIR"""

import os
import sys
import tempfile

from frei0r_host import NAMES, Plugin, differing_pixels, plugin_path, run

frei0r_dir = os.path.abspath(sys.argv[1])
WIDTH, HEIGHT = 64, 48
CAPS = "video/x-raw,format=RGBA,width=%d,height=%d" % (WIDTH, HEIGHT)
# The two sources: opaque patterns, and a transparent red before a half
# transparent blue (ARGB), which the mixers take as straight alpha.
SOURCES = ({"first": "pattern=smpte", "second": "pattern=zone-plate"},
           {"first": "pattern=solid-color foreground-color=0x00ff0000",
            "second": "pattern=solid-color foreground-color=0x800000ff"})

failures = []
with tempfile.TemporaryDirectory() as work:
    env = dict(os.environ, FREI0R_PATH=frei0r_dir, GST_REGISTRY=os.path.join(work, "registry.bin"))

    def source(settings):
        return ["videotestsrc", "num-buffers=1"] + settings.split() + ["!", CAPS]

    def capture(settings, path):
        run(["gst-launch-1.0", "-q"] + source(settings) + ["!", "filesink", "location=" + path], env=env)
        return open(path, "rb").read()

    for sources in SOURCES:
        first = capture(sources["first"], os.path.join(work, "first.rgba"))
        second = capture(sources["second"], os.path.join(work, "second.rgba"))
        for name in NAMES:
            out = os.path.join(work, name + ".rgba")
            run(["gst-launch-1.0", "-q"] + source(sources["first"]) + ["!", "mix.sink_0"] +
                source(sources["second"]) + ["!", "mix.sink_1",
                "frei0r-mixer-" + name, "name=mix", "progress=0.5", "!", "filesink", "location=" + out], env=env)
            got = open(out, "rb").read()
            expected = Plugin(plugin_path(frei0r_dir, name)).render(first, second, WIDTH, HEIGHT, {"Progress": 0.5})
            off = differing_pixels(got, expected) if len(got) == len(expected) else -1
            changed = differing_pixels(got, first)
            print("frei0r-mixer-%s with %s and %s: %d pixels off the shared object's frame, %d changed from the "
                  "first source" %
                  (name, sources["first"], sources["second"], off, changed))
            if off != 0 or changed == 0:
                failures.append(name)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
