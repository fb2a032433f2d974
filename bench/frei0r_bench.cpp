// The frei0r shared objects loaded as an editor loads them (dlopen) and driven
// through f0r_update2 over cold frames, against the same read-two-write-one
// pass as the kernels. The output is a third frame, as editors hand it.
//
// Each case runs on one thread (the process held to one processor while the
// instance is made and renders, so the port sees a one-processor machine) and
// on every processor the process may use.

#include <dlfcn.h>
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "bmp_writer.h"

extern "C" {
#include <frei0r.h>
}

namespace {

struct Frei0rCalls {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*info)(f0r_plugin_info_t*) = nullptr;
    void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*) = nullptr;

    explicit Frei0rCalls(const std::string& name) {
        handle = dlopen((std::string(FREI0R_DIR) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        Find(init, "f0r_init");
        Find(deinit, "f0r_deinit");
        Find(info, "f0r_get_plugin_info");
        Find(paramInfo, "f0r_get_param_info");
        Find(construct, "f0r_construct");
        Find(destruct, "f0r_destruct");
        Find(setParam, "f0r_set_param_value");
        Find(update2, "f0r_update2");
    }
    ~Frei0rCalls() {
        if (handle != nullptr) dlclose(handle);
    }
    template <typename Fn>
    void Find(Fn& fn, const char* symbol) {
        fn = reinterpret_cast<Fn>(dlsym(handle, symbol));
    }
    bool ok() const {
        return init && deinit && info && paramInfo && construct && destruct && setParam && update2;
    }
    // The index of the parameter of this name, or -1.
    int ParameterIndex(const char* name) const {
        f0r_plugin_info_t plugin{};
        info(&plugin);
        for (int i = 0; i < plugin.num_params; ++i) {
            f0r_param_info_t p{};
            paramInfo(&p, i);
            if (p.name != nullptr && std::strcmp(p.name, name) == 0) return i;
        }
        return -1;
    }
};

// A parameter set by name: a number, or a text when text is not NULL.
struct Setting {
    const char* name;
    double value;
    const char* text = nullptr;
};

// The process held to its first allowed processor while it lives, or left as it is.
class OneProcessor {
public:
    explicit OneProcessor(bool hold) {
        if (!hold || sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        held_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (held_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t saved_{};
    bool held_ = false;
};

// A 24-bit BMP of random colours and the given size, written once, for the
// matte: a control image of the frame's own size.
std::string ControlFileOfSize(FrameSize size) {
    const std::string path = "/tmp/frei0r_bench_control_" + std::to_string(size.columns) + "x" +
                             std::to_string(size.rows) + ".bmp";
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.columns) * size.rows * 3);
    std::uint64_t seed = 11;
    for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(NextRandom(seed));
    WriteFileBytes(path, Bmp24Bytes(size.columns, size.rows, pixels));
    return path;
}

void Transition(benchmark::State& state, const char* name, const std::vector<Setting>& settings, FrameSize size,
                FrameAlpha alpha, bool oneThread) {
    Frei0rCalls calls(name);
    if (!calls.ok()) {
        state.SkipWithError("cannot load the shared object");
        return;
    }
    const OneProcessor held(oneThread);
    calls.init();
    f0r_instance_t instance = calls.construct(static_cast<unsigned>(size.columns), static_cast<unsigned>(size.rows));
    std::string controlFile;
    for (const Setting& s : settings) {
        const int index = calls.ParameterIndex(s.name);
        if (index < 0 || instance == nullptr) {
            state.SkipWithError((std::string("no parameter ") + s.name).c_str());
            if (instance != nullptr) calls.destruct(instance);
            calls.deinit();
            return;
        }
        if (s.text != nullptr) {
            if (std::strcmp(s.text, "frame-size file") == 0) controlFile = ControlFileOfSize(size);
            char* text = const_cast<char*>(controlFile.empty() ? s.text : controlFile.c_str());
            calls.setParam(instance, &text, index);
        } else {
            double value = s.value;
            calls.setParam(instance, &value, index);
        }
    }
    FramePool outputs(size, Residency::Cold);
    RunAgainstBound(
        state, size, Residency::Cold,
        [&](Pixel32* first, const Pixel32* second) {
            calls.update2(instance, 0.0, first, second, nullptr, outputs.Next().first);
        },
        alpha);
    calls.destruct(instance);
    calls.deinit();
}

struct Frei0rCase {
    const char* label;
    const char* name;
    std::vector<Setting> settings;
    FrameAlpha alpha = FrameAlpha::Opaque;
};

// The iris of entry_bench's span-path case, held through the transition:
// centre (5, -5), radius 45 and eccentricity 20 in the editor's units, each
// mapped onto the port's 0..1 as the port maps it back.
const std::vector<Setting> kEntryBenchIrisSpan = {
    {"Progress", 0.5},
    {"Center X at start", 155.0 / 300},
    {"Center X at end", 155.0 / 300},
    {"Center Y at start", 145.0 / 300},
    {"Center Y at end", 145.0 / 300},
    {"Radius at start", 45.0 / 200},
    {"Radius at end", 45.0 / 200},
    {"Eccentricity at start", 20.0 / 100},
    {"Eccentricity at end", 20.0 / 100},
};

// The iris of entry_bench's pixel-path case: the span case's with blend 15
// and angle 30 in the editor's units.
const std::vector<Setting> kEntryBenchIrisPixel = [] {
    std::vector<Setting> settings = kEntryBenchIrisSpan;
    settings.insert(settings.end(), {{"Blend at start", 15.0 / 150},
                                     {"Blend at end", 15.0 / 150},
                                     {"Angle at start", 30.0 / 360},
                                     {"Angle at end", 30.0 / 360}});
    return settings;
}();

// Mid-transition, each with its defaults but for what a case names; the
// iris's defaults at Progress 0.5 are a partial span-path iris (as is
// iris_span_entry, entry_bench's), and at its largest radius it covers the
// whole frame (one run of the second input); iris_pixel_entry is
// entry_bench's pixel-path iris.
// Frames are opaque, as video is, but for the cases of translucent frames
// (random alpha, and a title's or keyed picture's), which the port mixes in
// premultiplied form.
const std::vector<Frei0rCase>& Cases() {
    static const std::vector<Frei0rCase> cases = {
        {"mixfade", "mixfade", {{"Progress", 0.3}}},
        {"mixfade_translucent", "mixfade", {{"Progress", 0.3}}, FrameAlpha::Random},
        {"mixfade_keyed", "mixfade", {{"Progress", 0.3}}, FrameAlpha::Keyed},
        {"glowfade", "glowfade", {{"Progress", 0.3}}},
        {"glowfade_translucent", "glowfade", {{"Progress", 0.3}}, FrameAlpha::Random},
        {"scatter", "scatter", {{"Progress", 0.3}}},
        {"iris_span", "iris", {{"Progress", 0.5}}},
        {"iris_span_entry", "iris", kEntryBenchIrisSpan},
        {"iris_whole", "iris", {{"Progress", 0.5}, {"Radius at start", 1.0}, {"Radius at end", 1.0}}},
        {"iris_pixel",
         "iris",
         {{"Progress", 0.5}, {"Blend at start", 0.1}, {"Blend at end", 0.1}, {"Angle at start", 30.0 / 360},
          {"Angle at end", 30.0 / 360}}},
        {"iris_pixel_translucent",
         "iris",
         {{"Progress", 0.5}, {"Blend at start", 0.1}, {"Blend at end", 0.1}, {"Angle at start", 30.0 / 360},
          {"Angle at end", 30.0 / 360}},
         FrameAlpha::Random},
        {"iris_pixel_entry", "iris", kEntryBenchIrisPixel},
        {"greymatte_gradient", "greymatte", {{"Progress", 0.3}}},
        {"greymatte_frame_size", "greymatte", {{"Progress", 0.3}, {"Control image", 0.0, "frame-size file"}}},
    };
    return cases;
}

const bool kRegistered = [] {
    for (const Frei0rCase& c : Cases())
        for (const auto& [sizeName, size] : {std::pair{"1920x1080", kHd}, std::pair{"3840x2160", kUhd}})
            for (const bool oneThread : {true, false}) {
                const std::string label = std::string(c.label) + "/" + sizeName + "_cold/" +
                                          (oneThread ? "threads:1" : "threads:all");
                benchmark::RegisterBenchmark(label.c_str(),
                                             [&c, size, oneThread](benchmark::State& state) {
                                                 Transition(state, c.name, c.settings, size, c.alpha, oneThread);
                                             })
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
