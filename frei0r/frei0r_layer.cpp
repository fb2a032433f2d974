// The frei0r entry points, once for every transition.

#include "frei0r_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "frei0r_transition.h"

namespace {

struct Instance {
    unsigned width, height;
    Frei0rValues values;
    // Room for a mixing transition's frames in premultiplied form.
    std::vector<Pixel32> straightFirst, premultipliedSecond;
};

int ParameterCount() { return static_cast<int>(kTransition.parameters.size()); }

bool ValidIndex(int index) { return index >= 0 && index < ParameterCount(); }

bool Opaque(const Pixel32* frame, std::size_t pixels) {
    return std::all_of(frame, frame + pixels, [](Pixel32 p) { return p >> 24 == 255; });
}

}  // namespace

float ProgressTime(double progress) {
    if (!(progress > 0.0)) return 0.0f;
    if (progress >= 1.0) return 1.0f;
    return static_cast<float>(progress);
}

Pixel32 Premultiplied(Pixel32 straight) {
    const Pixel32 alpha = straight >> 24;
    if (alpha == 255) return straight;
    const auto scale = [alpha](Pixel32 colour) { return (colour * alpha * 2 + 255) / 510; };
    return alpha << 24 | scale(straight >> 16 & 0xFF) << 16 | scale(straight >> 8 & 0xFF) << 8 |
           scale(straight & 0xFF);
}

Pixel32 Straightened(Pixel32 premultiplied) {
    const Pixel32 alpha = premultiplied >> 24;
    if (alpha == 255) return premultiplied;
    if (alpha == 0) return 0;
    // A mix can leave a colour one step above its alpha.
    const auto scale = [alpha](Pixel32 colour) { return std::min<Pixel32>(255, (colour * 255 + alpha / 2) / alpha); };
    return alpha << 24 | scale(premultiplied >> 16 & 0xFF) << 16 | scale(premultiplied >> 8 & 0xFF) << 8 |
           scale(premultiplied & 0xFF);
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
    auto* instance = new (std::nothrow) Instance{width, height, {}, {}, {}};
    if (instance == nullptr) return nullptr;
    for (const Frei0rParameter& p : kTransition.parameters) {
        instance->values.number.push_back(p.defaultValue);
        instance->values.text.emplace_back(p.defaultText ? p.defaultText : "");
    }
    return instance;
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || param == nullptr || !ValidIndex(index)) return;
    if (kTransition.parameters[index].type == F0R_PARAM_STRING) {
        const char* text = *static_cast<const f0r_param_string*>(param);
        instance->values.text[index] = text ? text : "";
    } else {
        instance->values.number[index] = *static_cast<const double*>(param);
    }
}

void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || param == nullptr || !ValidIndex(index)) return;
    if (kTransition.parameters[index].type == F0R_PARAM_STRING) {
        // The text stays owned by the instance, valid until it changes.
        *static_cast<f0r_param_string*>(param) = const_cast<char*>(instance->values.text[index].c_str());
    } else {
        *static_cast<double*>(param) = instance->values.number[index];
    }
}

void f0r_update2(f0r_instance_t handle, double /*time*/, const uint32_t* first, const uint32_t* second,
                 const uint32_t* /*third*/, uint32_t* out) {
    auto* instance = static_cast<Instance*>(handle);
    if (instance == nullptr || first == nullptr || second == nullptr || out == nullptr) return;
    const std::size_t pixels = static_cast<std::size_t>(instance->width) * instance->height;
    const float time = ProgressTime(instance->values.number[0]);
    const bool tooLarge = instance->width > 0x7FFFFFFFu || instance->height > 0x7FFFFFFFu;
    if (time >= 1.0f && !tooLarge) {
        std::memmove(out, second, pixels * sizeof(Pixel32));
        return;
    }
    // The kernels work in place over the first frame; here that is the output.
    if (time <= 0.0f || tooLarge) {
        std::memmove(out, first, pixels * sizeof(Pixel32));
        return;
    }
    const auto width = static_cast<std::int32_t>(instance->width);
    const auto height = static_cast<std::int32_t>(instance->height);
    if (kTransition.mixing == Frei0rMixing::TakesWhole || (Opaque(first, pixels) && Opaque(second, pixels))) {
        std::memmove(out, first, pixels * sizeof(Pixel32));
        kTransition.render(instance->values, time, out, second, width, height);
        return;
    }
    // out may be the first frame itself, so its straight words are kept aside.
    instance->straightFirst.assign(first, first + pixels);
    instance->premultipliedSecond.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i] = Premultiplied(instance->straightFirst[i]);
        instance->premultipliedSecond[i] = Premultiplied(second[i]);
    }
    kTransition.render(instance->values, time, out, instance->premultipliedSecond.data(), width, height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const Pixel32 mixed = out[i];
        if (mixed == Premultiplied(instance->straightFirst[i]))
            out[i] = instance->straightFirst[i];
        else if (mixed == instance->premultipliedSecond[i])
            out[i] = second[i];
        else
            out[i] = Straightened(mixed);
    }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* first, uint32_t* out) {
    // A mixer needs two frames; a host that offers one gets it back unchanged.
    f0r_update2(instance, time, first, first, nullptr, out);
}

}  // extern "C"
