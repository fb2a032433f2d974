// The frei0r entry points, once for every transition.

#include "frei0r_api.h"

#include <cmath>
#include <cstring>
#include <new>

#include "frei0r_transition.h"

namespace {

struct Instance {
    unsigned width, height;
    Frei0rValues values;
};

int ParameterCount() { return static_cast<int>(kTransition.parameters.size()); }

bool ValidIndex(int index) { return index >= 0 && index < ParameterCount(); }

}  // namespace

float ProgressTime(double progress) {
    if (!(progress > 0.0)) return 0.0f;
    if (progress >= 1.0) return 1.0f;
    return static_cast<float>(progress);
}

void SwapRedBlue(Pixel32* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Pixel32 p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

extern "C" {

int f0r_init() { return 1; }
void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = kTransition.name;
    info->author = "Transition plug-ins";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = kTransition.majorVersion;
    info->minor_version = kTransition.minorVersion;
    info->num_params = ParameterCount();
    info->explanation = kTransition.explanation;
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    if (!ValidIndex(index)) return;
    const Frei0rParameter& p = kTransition.parameters[index];
    info->name = p.name;
    info->type = p.type;
    info->explanation = p.explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    auto* instance = new (std::nothrow) Instance{width, height, {}};
    if (instance == nullptr) return nullptr;
    for (const Frei0rParameter& p : kTransition.parameters) {
        instance->values.x.push_back(p.defaultX);
        instance->values.y.push_back(p.defaultY);
        instance->values.text.emplace_back(p.defaultText ? p.defaultText : "");
    }
    return instance;
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || param == nullptr || !ValidIndex(index)) return;
    switch (kTransition.parameters[index].type) {
        case F0R_PARAM_POSITION: {
            const auto* position = static_cast<const f0r_param_position_t*>(param);
            instance->values.x[index] = position->x;
            instance->values.y[index] = position->y;
            break;
        }
        case F0R_PARAM_STRING: {
            const char* text = *static_cast<const f0r_param_string*>(param);
            instance->values.text[index] = text ? text : "";
            break;
        }
        default:
            instance->values.x[index] = *static_cast<const double*>(param);
            break;
    }
}

void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || param == nullptr || !ValidIndex(index)) return;
    switch (kTransition.parameters[index].type) {
        case F0R_PARAM_POSITION: {
            auto* position = static_cast<f0r_param_position_t*>(param);
            position->x = instance->values.x[index];
            position->y = instance->values.y[index];
            break;
        }
        case F0R_PARAM_STRING:
            // The text stays owned by the instance, valid until it changes.
            *static_cast<f0r_param_string*>(param) = const_cast<char*>(instance->values.text[index].c_str());
            break;
        default:
            *static_cast<double*>(param) = instance->values.x[index];
            break;
    }
}

void f0r_update2(f0r_instance_t handle, double /*time*/, const uint32_t* first, const uint32_t* second,
                 const uint32_t* /*third*/, uint32_t* out) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || first == nullptr || second == nullptr || out == nullptr) return;
    // The kernels work in place over the first frame; here that is the output.
    const std::size_t pixels = static_cast<std::size_t>(instance->width) * instance->height;
    if (out != first) std::memmove(out, first, pixels * sizeof(Pixel32));
    if (instance->width > 0x7FFFFFFFu || instance->height > 0x7FFFFFFFu) return;
    kTransition.render(instance->values, out, second, static_cast<std::int32_t>(instance->width),
                       static_cast<std::int32_t>(instance->height));
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* first, uint32_t* out) {
    // A mixer needs two frames; a host that offers one gets it back unchanged.
    f0r_update2(instance, time, first, first, nullptr, out);
}

}  // extern "C"
