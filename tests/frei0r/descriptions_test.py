"""Every Kdenlive composition description parses, names the shared object's
parameters and nothing else, each once, with the widget its type needs, the
object's 0 to 1 range and its defaults.
    descriptions_test.py FREI0R_DIR DESCRIPTION_DIR"""

import os
import sys
import xml.etree.ElementTree as ElementTree

from frei0r_host import NAMES, PARAM_BOOL, PARAM_DOUBLE, PARAM_STRING, Plugin, plugin_path

frei0r_dir, description_dir = sys.argv[1:3]
failures = []

# The transitions that must see whole frames, never MLT's slices of one.
WHOLE_FRAMES = {"iris", "greymatte"}
RAMP, REVERSED = "0=0;-1=1", "0=1;-1=0"
# Kdenlive 22.12 loses a key at a negative time when the Reverse box is
# toggled on a composition that also has key-framed numbers; there the box
# sets keys at the composition's last frame instead.
RAMP_AT_OUT, REVERSED_AT_OUT = "0=0;%out=1", "0=1;%out=0"


def check(condition, what):
    if not condition:
        failures.append(what)


for name in NAMES:
    plugin = Plugin(plugin_path(frei0r_dir, name))
    defaults = plugin.defaults()
    types = {p["name"]: p["type"] for p in plugin.params}
    path = os.path.join(description_dir, "frei0r_%s.xml" % name)
    root = ElementTree.parse(path).getroot()
    where = os.path.basename(path)
    check(root.tag == "transition", "%s: the root is <%s>" % (where, root.tag))
    check(root.get("tag") == "frei0r." + name and root.get("id") == "frei0r." + name,
          "%s: tag and id are not frei0r.%s" % (where, name))
    for child in ("name", "description"):
        check((root.findtext(child) or "").strip() != "", "%s: no <%s>" % (where, child))

    described = []
    fixed = {}
    animated = any(p.get("type") == "animated" for p in root.findall("parameter"))
    for parameter in root.findall("parameter"):
        kind, key = parameter.get("type"), parameter.get("name")
        what = "%s: parameter %r" % (where, key)
        if kind == "fixed":
            fixed[key] = parameter.get("value")
            continue
        described.append(key)
        check(key in types, what + " is not a parameter of %s.so" % name)
        if key not in types:
            continue
        for child in ("name", "comment"):
            check((parameter.findtext(child) or "").strip() != "", what + " has no <%s>" % child)
        kind_of = types[key]
        if key == "Progress":
            check(kind == "switch", what + " is not a switch")
            ramp, reversed_ramp = (RAMP_AT_OUT, REVERSED_AT_OUT) if animated else (RAMP, REVERSED)
            check(parameter.get("default") == RAMP, what + " does not ramp from 0 to 1 by default")
            check(parameter.get("min") == ramp and parameter.get("max") == reversed_ramp,
                  what + " does not reverse as %s / %s" % (ramp, reversed_ramp))
        elif kind_of == PARAM_DOUBLE:
            check(kind == "animated", what + " is not animated")
            factor = float(parameter.get("factor", "1"))
            check(float(parameter.get("min")) / factor == 0.0 and float(parameter.get("max")) / factor == 1.0,
                  what + " does not span the object's range 0 to 1")
            check(abs(float(parameter.get("default")) - defaults[key]) < 1e-9,
                  what + " defaults to %s, the object to %s" % (parameter.get("default"), defaults[key]))
        elif kind_of == PARAM_BOOL:
            check(kind == "bool", what + " is not a bool")
            check(float(parameter.get("default")) == defaults[key], what + " does not default as the object does")
        elif kind_of == PARAM_STRING:
            check(kind == "url", what + " is not a url")
            check(parameter.get("default") == defaults[key], what + " does not default as the object does")
    check(sorted(described) == sorted(types), "%s: describes %s, the object has %s" % (where, described, list(types)))
    expected_fixed = {"threads": "1"} if name in WHOLE_FRAMES else {}
    check(fixed == expected_fixed, "%s: fixed properties %s, not %s" % (where, fixed, expected_fixed))

for failure in failures:
    print(failure)
print("%d descriptions checked, %d faults" % (len(NAMES), len(failures)))
sys.exit(1 if failures else 0)
