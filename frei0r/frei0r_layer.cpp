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

#include "copy_row.h"
#include "frei0r_transition.h"
#include "premultiplied_rows.h"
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

// One thread's room for a band of rows in premultiplied form: both inputs,
// and their mix.
struct BandRoom {
    std::vector<Pixel32> first, second, mixed;
};

struct Instance {
    unsigned width, height;
    Frei0rValues values;
    std::vector<BandRoom> bandRoom;  // one for each thread
    std::vector<std::uint8_t> opaqueBands;  // per band of the frame in hand: 1 where its words were opaque
    std::unique_ptr<RowPool> pool;   // large frames only
    // Whether the last frame was mixed in premultiplied form, band by band:
    // frames with alpha tend to come in runs, and a band expected to mix is
    // premultiplied before anything is written to the output.
    bool lastFrameMixedPremultiplied = false;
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

// Whether every alpha byte of the count words of first and second is 255.
bool WordsOpaque(const Pixel32* first, const Pixel32* second, std::size_t count) {
    Pixel32 all = 0xFFFFFFFFu;  // the words ANDed together, which vectorises
    for (std::size_t i = 0; i < count; ++i) all &= first[i] & second[i];
    return AllAlphaOpaque(all);
}

// This thread's room, with space for a band of the instance's frames.
BandRoom& RoomFor(Instance& instance, unsigned thread) {
    BandRoom& room = instance.bandRoom[thread];
    const std::size_t pixels = PixelsOf(instance, kBandRows);
    for (std::vector<Pixel32>* part : {&room.first, &room.second, &room.mixed}) part->resize(pixels);
    return room;
}

// A transition rendered through renderInto, band by band on the instance's
// threads. A band of opaque frames is rendered from the inputs straight into
// out, each band of both read and the output's written once, in one pass that
// tells whether the words read were opaque. A band whose words were not, of a
// transition that mixes, is mixed in premultiplied form in the thread's room,
// where it stays in the cache: both inputs premultiplied, rendered, and made
// straight into out. Bands expected to mix (after one that did, and where out
// is an input whose words must stay as they were until the band's result is
// known) are looked at before out is written: premultiplied first, or only
// checked where out is an input and no mix is expected, and rendered straight
// when the words the transition reads turn out opaque. A frame any band of
// which mixed is the whole frame's mix in premultiplied form.
void RenderBandsInto(Instance& instance, float time, const Pixel32* first, const Pixel32* second, Pixel32* out) {
    const auto width = static_cast<std::int32_t>(instance.width);
    const auto height = static_cast<std::int32_t>(instance.height);
    const bool mixes = kTransition.mixing == Frei0rMixing::Mixes;
    const bool inPlace = out == first || out == second;
    const RowStore store = StoreFor(instance, first, second, out);
    const SimdLevel level = FastestSimdLevel();
    const PremultiplyRowsFn premultiply = PremultiplyRowsAt(level);
    const StraightenMixRowFn straighten = StraightenMixRowAt(level);
    instance.bandRoom.resize(instance.pool != nullptr ? instance.pool->threads() : 1);
    std::atomic<bool> mixedPremultiplied{false};
    instance.opaqueBands.assign((instance.height + kBandRows - 1) / kBandRows, 1);
    ForEachBand(instance, [&](std::int32_t y, std::int32_t rows, unsigned thread) {
        const std::size_t at = PixelsOf(instance, y);
        const auto renderStraight = [&] {
            const bool opaque = kTransition.renderInto(instance.values, time, first + at, second + at, out + at,
                                                       width, y, rows, height, store);
            if (store == RowStore::Streaming) FenceStreamingStores();
            return opaque;
        };
        if (!mixes) {
            renderStraight();
            return;
        }
        const bool expectMix =
            instance.lastFrameMixedPremultiplied || mixedPremultiplied.load(std::memory_order_relaxed);
        const bool renderedStraight = !inPlace && !expectMix;
        if (renderedStraight && renderStraight()) return;
        if (inPlace && !expectMix && WordsOpaque(first + at, second + at, PixelsOf(instance, rows))) {
            renderStraight();
            return;
        }
        BandRoom& room = RoomFor(instance, thread);
        Pixel32 all = 0xFFFFFFFFu;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::size_t inRoom = PixelsOf(instance, r), inFrame = at + inRoom;
            all &= premultiply(room.first.data() + inRoom, room.second.data() + inRoom, first + inFrame,
                               second + inFrame, width);
        }
        // Opaque words are their own premultiplied form: such a band is
        // rendered from the words as they are, like any band of opaque words.
        if (AllAlphaOpaque(all)) {
            renderStraight();
            return;
        }
        const bool readOpaque = kTransition.renderInto(instance.values, time, room.first.data(), room.second.data(),
                                                       room.mixed.data(), width, y, rows, height, RowStore::Cached);
        if (readOpaque && !renderedStraight) {
            renderStraight();
            return;
        }
        mixedPremultiplied.store(true, std::memory_order_relaxed);
        instance.opaqueBands[y / kBandRows] = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::size_t inRoom = PixelsOf(instance, r), inFrame = at + inRoom;
            straighten(out + inFrame, room.mixed.data() + inRoom, first + inFrame, second + inFrame,
                       room.first.data() + inRoom, room.second.data() + inRoom, width, store);
        }
        if (store == RowStore::Streaming) FenceStreamingStores();
    });
    instance.lastFrameMixedPremultiplied = mixedPremultiplied.load(std::memory_order_relaxed);
    if (!instance.lastFrameMixedPremultiplied) return;
    // The frame is mixed in premultiplied form as a whole when any band is not
    // opaque: there the mix of an opaque band's words is made straight as
    // well, which changes the words it left translucent (a blend of two
    // opaque words can round below 255) and no other.
    const auto& opaqueBands = instance.opaqueBands;
    ForEachBand(instance, [&](std::int32_t y, std::int32_t rows, unsigned /*thread*/) {
        if (opaqueBands[y / kBandRows] == 0) return;
        const std::size_t at = PixelsOf(instance, y), pixels = PixelsOf(instance, rows);
        for (std::size_t i = at; i < at + pixels; ++i)
            if (!AllAlphaOpaque(out[i])) out[i] = Straightened(out[i]);
    });
}

}  // namespace

// The widest copy row that runs here, chosen once.
Pixel32 CopyRowTellingOpacity(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                              RowStore store) {
    static const CopyRowTellingOpacityFn copy = CopyRowTellingOpacityAt(FastestSimdLevel());
    return copy(dst, first, second, width, store);
}

float ProgressTime(double progress) {
    if (!(progress > 0.0)) return 0.0f;
    if (progress >= 1.0) return 1.0f;
    return static_cast<float>(progress);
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
    auto* instance = new (std::nothrow) Instance{width, height, {}, {}, {}, nullptr, false};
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
    RenderBandsInto(*instance, time, first, second, out);
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* first, uint32_t* out) {
    // A mixer needs two frames; a host that offers one gets it back unchanged.
    f0r_update2(instance, time, first, first, nullptr, out);
}

}  // extern "C"
