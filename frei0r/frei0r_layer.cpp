// The frei0r entry points, once for every transition.

#include "frei0r_api.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "frei0r_transition.h"
#include "row_pool.h"

namespace {

// Frames of at least this many pixels are rendered on the instance's threads;
// below it the threads cost more than they bring.
constexpr std::size_t kPoolPixels = 1280 * 720;
// Rows rendered at a time: with the second input's rows they stay in the
// processor's own cache from the copy of the first input's rows to the
// output.
constexpr std::int32_t kBandRows = 8;

struct Instance {
    unsigned width, height;
    Frei0rValues values;
    // Room for a mixing transition's frames in premultiplied form.
    std::vector<Pixel32> straightFirst, premultipliedSecond;
    std::unique_ptr<RowPool> pool;  // large frames only
};

int ParameterCount() { return static_cast<int>(kTransition.parameters.size()); }

bool ValidIndex(int index) { return index >= 0 && index < ParameterCount(); }

// Every alpha byte 255: the words ANDed together, which vectorises.
bool Opaque(const Pixel32* frame, std::size_t pixels) {
    Pixel32 all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < pixels; ++i) all &= frame[i];
    return all >> 24 == 255;
}

// Bands of a frame of the instance's size given out to its threads, or all
// taken in turn on this one.
void ForEachBand(Instance& instance, const std::function<void(std::size_t at, std::size_t pixels)>& band) {
    const std::size_t width = instance.width, height = instance.height;
    const std::size_t bands = (height + kBandRows - 1) / kBandRows;
    const auto one = [&](std::size_t index, unsigned /*thread*/) {
        const std::size_t y = index * kBandRows;
        band(y * width, std::min<std::size_t>(kBandRows, height - y) * width);
    };
    if (instance.pool != nullptr)
        instance.pool->Run(bands, one);
    else
        for (std::size_t b = 0; b < bands; ++b) one(b, 0);
}

// A whole frame's opacity and its copy to the output, band by band on the
// instance's threads, for the transitions rendered as one frame.
bool OpaqueFrame(Instance& instance, const Pixel32* frame) {
    std::atomic<bool> opaque{true};
    ForEachBand(instance, [&](std::size_t at, std::size_t pixels) {
        if (!Opaque(frame + at, pixels)) opaque.store(false, std::memory_order_relaxed);
    });
    return opaque.load(std::memory_order_relaxed);
}

void CopyFrame(Instance& instance, const Pixel32* first, Pixel32* out) {
    if (out == first) return;
    ForEachBand(instance, [&](std::size_t at, std::size_t pixels) {
        std::memcpy(out + at, first + at, pixels * sizeof(Pixel32));
    });
}

// Copies words and tells whether every alpha byte among them is 255, in one
// pass: the words ANDed together as they go, which vectorises.
bool CopyOpaque(Pixel32* to, const Pixel32* from, std::size_t count) {
    Pixel32 all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        const Pixel32 word = from[i];
        to[i] = word;
        all &= word;
    }
    return all >> 24 == 255;
}

// Renders a transition whose rows are independent band by band, on the
// instance's threads: each band of the first input copied to the output and
// rendered there towards the second input while both are in the cache. So
// memory sees the two inputs read and the output written once each, with no
// band of the thread's own to copy in and out again. A mixing transition
// meets straight alpha only in opaque frames: false when a band of either
// input is not opaque (the band is left unrendered, and the frame must be
// mixed in premultiplied form). The output is not the first input here
// unless the transition takes pixels whole, which leaves the copy out.
bool RenderBands(Instance& instance, float time, const Pixel32* first, const Pixel32* second, Pixel32* out) {
    const auto width = static_cast<std::int32_t>(instance.width);
    const auto height = static_cast<std::int32_t>(instance.height);
    const bool mixes = kTransition.mixing == Frei0rMixing::Mixes;
    std::atomic<bool> translucent{false};
    const auto band = [&](std::size_t index, unsigned /*thread*/) {
        const std::int32_t y = static_cast<std::int32_t>(index) * kBandRows;
        const std::int32_t rows = std::min(kBandRows, height - y);
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::size_t pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
        if (out != first) {
            const bool opaque = CopyOpaque(out + at, first + at, pixels);
            if (mixes && (!opaque || !Opaque(second + at, pixels))) {
                translucent.store(true, std::memory_order_relaxed);
                return;
            }
        }
        kTransition.render(instance.values, time, out + at, second + at, width, rows);
    };
    const std::size_t bands = (static_cast<std::size_t>(height) + kBandRows - 1) / kBandRows;
    if (instance.pool != nullptr)
        instance.pool->Run(bands, band);
    else
        for (std::size_t b = 0; b < bands; ++b) band(b, 0);
    return !translucent.load(std::memory_order_relaxed);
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
    auto* instance = new (std::nothrow) Instance{width, height, {}, {}, {}, nullptr};
    if (instance == nullptr) return nullptr;
    const unsigned processors = UsableProcessors();
    if (processors > 1 && static_cast<std::size_t>(width) * height >= kPoolPixels) {
        try {
            instance->pool = std::make_unique<RowPool>(processors);
        } catch (const std::exception&) {
            instance->pool.reset();  // no threads to be had: one thread renders
        }
    }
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
    // Bands are written before the whole frame is known to be opaque, so the
    // first input must stay as it was should it not be.
    if (kTransition.rows == Frei0rRows::Independent &&
        (out != first || kTransition.mixing == Frei0rMixing::TakesWhole) &&
        RenderBands(*instance, time, first, second, out))
        return;
    if (kTransition.mixing == Frei0rMixing::TakesWhole ||
        (OpaqueFrame(*instance, first) && OpaqueFrame(*instance, second))) {
        CopyFrame(*instance, first, out);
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
