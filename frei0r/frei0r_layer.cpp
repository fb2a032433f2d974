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
#include "fused_row.h"
#include "row_pool.h"

namespace {

// Frames of at least this many pixels are rendered on the instance's threads;
// below it the threads cost more than they bring.
constexpr std::size_t kPoolPixels = 1280 * 720;
// Rows rendered at a time by a transition of independent rows.
constexpr std::int32_t kBandRows = 8;
// Output frames of at least this size are written with streaming stores: they
// would not stay in the cache, and the stores spare reading each line first.
constexpr std::size_t kStreamingBytes = std::size_t{4} << 20;

struct Instance {
    unsigned width, height;
    Frei0rValues values;
    // The inputs' words kept aside where the output is one of them, and room
    // for the second input in premultiplied form: a whole frame's, and a band's
    // for each thread.
    std::vector<Pixel32> straightFirst, straightSecond, premultipliedSecond;
    std::vector<std::vector<Pixel32>> bandRoom;
    std::vector<std::uint8_t> opaqueBands;  // per band of the frame in hand: 1 where its words were opaque
    std::unique_ptr<RowPool> pool;  // large frames only
};

int ParameterCount() { return static_cast<int>(kTransition.parameters.size()); }

bool ValidIndex(int index) { return index >= 0 && index < ParameterCount(); }

// Bands of kBandRows rows of a frame of the instance's size, given out to its
// threads, or all taken in turn on this one: band(first row, rows, thread).
void ForEachBand(Instance& instance,
                 const std::function<void(std::int32_t y, std::int32_t rows, unsigned thread)>& band) {
    const auto height = static_cast<std::int32_t>(instance.height);
    const std::size_t bands = (static_cast<std::size_t>(height) + kBandRows - 1) / kBandRows;
    const auto one = [&](std::size_t index, unsigned thread) {
        const std::int32_t y = static_cast<std::int32_t>(index) * kBandRows;
        band(y, std::min(kBandRows, height - y), thread);
    };
    if (instance.pool != nullptr)
        instance.pool->Run(bands, one);
    else
        for (std::size_t b = 0; b < bands; ++b) one(b, 0);
}

std::size_t PixelsOf(const Instance& instance, std::int32_t rows) {
    return static_cast<std::size_t>(rows) * instance.width;
}

// How rows are stored into out: streaming where out is neither input and the
// frame is too large to stay in the cache.
RowStore StoreFor(const Instance& instance, const Pixel32* first, const Pixel32* second, const Pixel32* out) {
    const bool apart = out != first && out != second;
    const std::size_t bytes = static_cast<std::size_t>(instance.width) * instance.height * sizeof(Pixel32);
    return apart && bytes >= kStreamingBytes ? RowStore::Streaming : RowStore::Cached;
}

// Whether every alpha byte of both inputs is 255, in one pass over both,
// band by band on the instance's threads.
bool BothOpaque(Instance& instance, const Pixel32* first, const Pixel32* second) {
    std::atomic<bool> opaque{true};
    ForEachBand(instance, [&](std::int32_t y, std::int32_t rows, unsigned /*thread*/) {
        // The words ANDed together, which vectorises.
        Pixel32 all = 0xFFFFFFFFu;
        const std::size_t at = PixelsOf(instance, y), pixels = PixelsOf(instance, rows);
        for (std::size_t i = at; i < at + pixels; ++i) all &= first[i] & second[i];
        if (!AllAlphaOpaque(all)) opaque.store(false, std::memory_order_relaxed);
    });
    return opaque.load(std::memory_order_relaxed);
}

// Straight frames mixed in premultiplied form into out, which is neither
// input: both premultiplied (the second into room), rendered, and the result
// made straight again, a pixel the mix left or took whole given back exactly.
// The rows from firstRow, where first, second and out point.
void MixPremultiplied(const Instance& instance, float time, const Pixel32* first, const Pixel32* second,
                      Pixel32* out, Pixel32* room, std::int32_t firstRow, std::int32_t rows) {
    const std::size_t pixels = PixelsOf(instance, rows);
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i] = Premultiplied(first[i]);
        room[i] = Premultiplied(second[i]);
    }
    kTransition.renderInto(instance.values, time, out, room, out, static_cast<std::int32_t>(instance.width),
                           firstRow, rows, static_cast<std::int32_t>(instance.height), RowStore::Cached);
    for (std::size_t i = 0; i < pixels; ++i) {
        const Pixel32 mixed = out[i];
        if (mixed == Premultiplied(first[i]))
            out[i] = first[i];
        else if (mixed == room[i])
            out[i] = second[i];
        else
            out[i] = Straightened(mixed);
    }
}

// A transition rendered through renderInto, band by band on the instance's
// threads: each band of both inputs read and the output's written once, in
// one pass that also tells whether the words read were opaque. A band whose
// words were not, of a transition that mixes, is rendered again from the
// inputs in premultiplied form; that needs the inputs as they were, so out
// must be neither of them unless the transition takes pixels whole or both
// frames are known to be opaque.
void RenderBandsInto(Instance& instance, float time, const Pixel32* first, const Pixel32* second, Pixel32* out) {
    const auto width = static_cast<std::int32_t>(instance.width);
    const auto height = static_cast<std::int32_t>(instance.height);
    const bool mixes = kTransition.mixing == Frei0rMixing::Mixes;
    const RowStore store = StoreFor(instance, first, second, out);
    instance.bandRoom.resize(instance.pool != nullptr ? instance.pool->threads() : 1);
    instance.opaqueBands.assign((instance.height + kBandRows - 1) / kBandRows, 1);
    ForEachBand(instance, [&](std::int32_t y, std::int32_t rows, unsigned thread) {
        const std::size_t at = PixelsOf(instance, y);
        const bool opaque = kTransition.renderInto(instance.values, time, first + at, second + at, out + at, width,
                                                   y, rows, height, store);
        if (store == RowStore::Streaming) FenceStreamingStores();
        if (opaque || !mixes) return;
        instance.opaqueBands[y / kBandRows] = 0;
        std::vector<Pixel32>& room = instance.bandRoom[thread];
        room.resize(PixelsOf(instance, kBandRows));  // this thread's alone
        MixPremultiplied(instance, time, first + at, second + at, out + at, room.data(), y, rows);
    });
    // The frame is mixed in premultiplied form as a whole when any band is not
    // opaque: there the mix of an opaque band's words is made straight as
    // well, which changes the words it left translucent (a blend of two
    // opaque words can round below 255) and no other.
    const auto& opaqueBands = instance.opaqueBands;
    if (std::find(opaqueBands.begin(), opaqueBands.end(), 0) == opaqueBands.end()) return;
    ForEachBand(instance, [&](std::int32_t y, std::int32_t rows, unsigned /*thread*/) {
        if (opaqueBands[y / kBandRows] == 0) return;
        const std::size_t at = PixelsOf(instance, y), pixels = PixelsOf(instance, rows);
        for (std::size_t i = at; i < at + pixels; ++i)
            if (!AllAlphaOpaque(out[i])) out[i] = Straightened(out[i]);
    });
}

}  // namespace

// The fused rows' loop with a step that keeps the first word.
Pixel32 CopyRowTellingOpacity(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                              RowStore store) {
    const auto keepFirst = [](Pixel32 p, Pixel32 /*q*/) { return p; };
#if defined(__SSE2__)
    return FusedRowVector<Sse2Ops, 1>(
        dst, first, second, width, store, [](const auto& p, const auto& /*q*/, auto& result) { result[0] = p[0]; },
        keepFirst);
#else
    return FusedWords(dst, first, second, width, keepFirst);
#endif
}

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
    auto* instance = new (std::nothrow) Instance{width, height, {}, {}, {}, {}, {}, {}, nullptr};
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
    if (time <= 0.0f || tooLarge) {
        std::memmove(out, first, pixels * sizeof(Pixel32));
        return;
    }
    // Every path below may write the output while it still needs the second
    // input as it was (a band mixed again), so an output that is the second
    // input has its words kept aside.
    if (out == second && out != first) {
        instance->straightSecond.assign(second, second + pixels);
        second = instance->straightSecond.data();
    }
    // A mix rendered in place must know the frames' opacity before it
    // overwrites the first.
    if (out != first || kTransition.mixing != Frei0rMixing::Mixes || BothOpaque(*instance, first, second)) {
        RenderBandsInto(*instance, time, first, second, out);
        return;
    }
    instance->straightFirst.assign(first, first + pixels);
    instance->premultipliedSecond.resize(pixels);
    MixPremultiplied(*instance, time, instance->straightFirst.data(), second, out,
                     instance->premultipliedSecond.data(), 0, static_cast<std::int32_t>(instance->height));
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* first, uint32_t* out) {
    // A mixer needs two frames; a host that offers one gets it back unchanged.
    f0r_update2(instance, time, first, first, nullptr, out);
}

}  // extern "C"
