"""A frei0r host of our own for the tests: loads a transition's shared object
with ctypes, reads what it declares and renders with it, as melt, Kdenlive and
GStreamer do through the same calls."""

import ctypes
import os
import subprocess

NAMES = ("mixfade", "scatter", "iris", "glowfade", "greymatte")

PARAM_BOOL, PARAM_DOUBLE, PARAM_COLOR, PARAM_POSITION, PARAM_STRING = range(5)


class PluginInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("author", ctypes.c_char_p), ("plugin_type", ctypes.c_int),
                ("color_model", ctypes.c_int), ("frei0r_version", ctypes.c_int), ("major_version", ctypes.c_int),
                ("minor_version", ctypes.c_int), ("num_params", ctypes.c_int), ("explanation", ctypes.c_char_p)]


class ParamInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("explanation", ctypes.c_char_p)]


class Plugin:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.f0r_construct.restype = ctypes.c_void_p
        self.lib.f0r_construct.argtypes = [ctypes.c_uint, ctypes.c_uint]
        self.lib.f0r_destruct.argtypes = [ctypes.c_void_p]
        self.lib.f0r_set_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib.f0r_get_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib.f0r_update2.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_void_p, ctypes.c_void_p,
                                         ctypes.c_void_p, ctypes.c_void_p]
        self.lib.f0r_init()
        info = PluginInfo()
        self.lib.f0r_get_plugin_info(ctypes.byref(info))
        self.name = info.name.decode()
        self.params = []
        for index in range(info.num_params):
            param = ParamInfo()
            self.lib.f0r_get_param_info(ctypes.byref(param), index)
            self.params.append({"name": param.name.decode(), "type": param.type,
                                "explanation": param.explanation.decode()})

    def index(self, name):
        return [p["name"] for p in self.params].index(name)

    def _set(self, instance, index, value):
        if self.params[index]["type"] == PARAM_STRING:
            text = ctypes.c_char_p(value.encode())
            self.lib.f0r_set_param_value(instance, ctypes.byref(text), index)
        else:
            number = ctypes.c_double(value)
            self.lib.f0r_set_param_value(instance, ctypes.byref(number), index)

    def defaults(self):
        """Each parameter's value in a new instance, by name."""
        instance = self.lib.f0r_construct(8, 8)
        values = {}
        for index, param in enumerate(self.params):
            if param["type"] == PARAM_STRING:
                text = ctypes.c_char_p()
                self.lib.f0r_get_param_value(instance, ctypes.byref(text), index)
                values[param["name"]] = text.value.decode()
            else:
                number = ctypes.c_double()
                self.lib.f0r_get_param_value(instance, ctypes.byref(number), index)
                values[param["name"]] = number.value
        self.lib.f0r_destruct(instance)
        return values

    def render(self, first, second, width, height, values):
        """One frame from two RGBA frames (bytes), with parameters by name."""
        instance = self.lib.f0r_construct(width, height)
        for name, value in values.items():
            self._set(instance, self.index(name), value)
        size = width * height * 4
        a = ctypes.create_string_buffer(bytes(first), size)
        b = ctypes.create_string_buffer(bytes(second), size)
        out = ctypes.create_string_buffer(size)
        self.lib.f0r_update2(instance, 0.0, a, b, None, out)
        self.lib.f0r_destruct(instance)
        return out.raw


def plugin_path(directory, name):
    return os.path.join(directory, name + ".so")


def differing_pixels(a, b, region=None, width=None):
    """How many RGBA pixels differ between two frames; region = (x0, y0, x1, y1)."""
    count = 0
    for i in range(0, len(a), 4):
        if region:
            x, y = (i // 4) % width, (i // 4) // width
            if not (region[0] <= x < region[2] and region[1] <= y < region[3]):
                continue
        if a[i:i + 4] != b[i:i + 4]:
            count += 1
    return count


def run(command, env=None, **kwargs):
    result = subprocess.run(command, env=env, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (command[0], result.stdout, result.stderr))
    return result
