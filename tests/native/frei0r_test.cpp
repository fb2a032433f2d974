// The frei0r shared objects loaded as an editor loads them, through dlopen,
// held against the kernels they wrap.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bmp_writer.h"
#include "control_image.h"
#include "cross_fade.h"
#include "image_file.h"
#include "matte_render.h"
#include "dissolve.h"
#include "iris_geometry.h"
#include "iris_parameters.h"
#include "iris_render.h"
#include "keyframe_block.h"
#include "luma_fade.h"
#include "frei0r_api.h"
#include "test_frames.h"

namespace {

// The f0r_ calls of one loaded shared object.
struct Frei0rModule {
    explicit Frei0rModule(const std::string& name) {
        handle = dlopen((std::string(FREI0R_DIR) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        init = Find<decltype(init)>("f0r_init");
        info = Find<decltype(info)>("f0r_get_plugin_info");
        paramInfo = Find<decltype(paramInfo)>("f0r_get_param_info");
        construct = Find<decltype(construct)>("f0r_construct");
        destruct = Find<decltype(destruct)>("f0r_destruct");
        setParam = Find<decltype(setParam)>("f0r_set_param_value");
        getParam = Find<decltype(getParam)>("f0r_get_param_value");
        update2 = Find<decltype(update2)>("f0r_update2");
    }
    ~Frei0rModule() {
        if (handle) dlclose(handle);
    }
    template <typename Fn>
    Fn Find(const char* symbol) {
        return reinterpret_cast<Fn>(dlsym(handle, symbol));
    }
    bool ok() const { return handle && init && info && paramInfo && construct && destruct && setParam && getParam && update2; }

    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*info)(f0r_plugin_info_t*) = nullptr;
    void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*getParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*) = nullptr;
};

// frei0r's RGBA8888 words and the Windows pixel words differ in where red
// and blue sit; the exchange is its own inverse.
std::vector<Pixel32> ToWindowsOrder(std::vector<Pixel32> pixels) {
    for (Pixel32& p : pixels) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    return pixels;
}

struct ExpectedParameter {
    const char* name;
    int type;
};

// One transition: what it declares, and how its output must come about from
// the Windows kernel, given opaque frames in frei0r's RGBA order, at a time
// strictly between 0 and 1.
struct Frei0rCase {
    const char* name;
    std::vector<ExpectedParameter> parameters;
    bool mixes;  // blends pixels, rather than taking each whole from one input
    std::function<void(std::vector<Pixel32>& rgbaFirst, const std::vector<Pixel32>& rgbaSecond, int width,
                       int height, float time)>
        reference;
    // Sets the parameters beyond Progress that the reference assumes; may be empty.
    std::function<void(Frei0rModule& module, f0r_instance_t instance)> configure = {};
    // The case's name where the transition has more than one (NULL: its name).
    const char* label = nullptr;
};

// The matte's control picture: a 23 x 9 BMP of greys, written once.
const std::string& MatteControlFile() {
    static const std::string path = [] {
        std::vector<std::uint8_t> bgr;
        std::uint64_t state = 77;
        for (int i = 0; i < 23 * 9; ++i) {
            const auto grey = static_cast<std::uint8_t>(NextRandom(state));
            bgr.insert(bgr.end(), {grey, static_cast<std::uint8_t>(grey ^ 0x15), static_cast<std::uint8_t>(grey / 2)});
        }
        const std::string file = ::testing::TempDir() + "frei0r_matte_control.bmp";
        WriteFileBytes(file, Bmp24Bytes(23, 9, bgr));
        return file;
    }();
    return path;
}

// The control picture as the Windows kernels see it, turned over for frei0r's
// top-first rows.
std::vector<std::uint8_t> MatteControlBlock(ControlImageView& view) {
    std::vector<std::uint8_t> bytes;
    FILE* file = std::fopen(MatteControlFile().c_str(), "rb");
    std::uint8_t chunk[4096];
    for (std::size_t n; file && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    if (file) std::fclose(file);
    DecodedImage image;
    std::string error;
    EXPECT_TRUE(ReadImageFile(bytes.data(), bytes.size(), image, error)) << error;
    const std::size_t rowBytes = image.pixels.size() / image.height;
    std::vector<std::uint8_t> turned;
    for (int y = image.height - 1; y >= 0; --y)
        turned.insert(turned.end(), image.pixels.begin() + y * rowBytes, image.pixels.begin() + (y + 1) * rowBytes);
    image.pixels = turned;
    std::vector<std::uint8_t> block(ControlImageBytes(image));
    EXPECT_TRUE(WriteControlImage(image, block.data(), block.size()));
    EXPECT_TRUE(ViewControlImage(block.data(), block.size(), view));
    return block;
}

// The Windows iris with keys from start to end in the editor's units, at time t.
void IrisReference(const std::int32_t (&start)[kIrisParamCount], const std::int32_t (&end)[kIrisParamCount],
                   std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
    std::vector<WrittenParameter> keys;
    for (int k = 0; k < kIrisParamCount; ++k)
        keys.push_back({FloatKey(0, static_cast<float>(start[k])), FloatKey(1000, static_cast<float>(end[k]))});
    const std::vector<std::uint8_t> block = WriteKeyframeBlock(keys);
    IrisParams even, odd;
    EvaluateIrisBlock(block.data(), block.size(), 0, FieldTimes{t, t}, even, odd);
    RenderIris(even, odd, first.data(), second.data(), height, width, RowCallbacks{});
}

// A soft edge on a turned ellipse: the pixel path, in the editor's units.
constexpr std::int32_t kSoftIrisStart[kIrisParamCount] = {-30, 30, 0, 6, 20, 30};
constexpr std::int32_t kSoftIrisEnd[kIrisParamCount] = {0, 0, 50, 9, 20, 30};

const std::vector<Frei0rCase>& Cases() {
    const std::vector<ExpectedParameter> irisParameters = {
        {"Progress", F0R_PARAM_DOUBLE},
        {"Center X at start", F0R_PARAM_DOUBLE},
        {"Center Y at start", F0R_PARAM_DOUBLE},
        {"Center X at end", F0R_PARAM_DOUBLE},
        {"Center Y at end", F0R_PARAM_DOUBLE},
        {"Radius at start", F0R_PARAM_DOUBLE},
        {"Radius at end", F0R_PARAM_DOUBLE},
        {"Blend at start", F0R_PARAM_DOUBLE},
        {"Blend at end", F0R_PARAM_DOUBLE},
        {"Eccentricity at start", F0R_PARAM_DOUBLE},
        {"Eccentricity at end", F0R_PARAM_DOUBLE},
        {"Angle at start", F0R_PARAM_DOUBLE},
        {"Angle at end", F0R_PARAM_DOUBLE}};
    static const std::vector<Frei0rCase> cases = {
        {"mixfade",
         {{"Progress", F0R_PARAM_DOUBLE}},
         true,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             CrossFadeRender(first.data(), second.data(), height, width, t, t, RowCallbacks{});
         }},
        {"scatter",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Threshold at start", F0R_PARAM_DOUBLE},
          {"Threshold at end", F0R_PARAM_DOUBLE}},
         false,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             // The Windows plug-in with keys from 255 to 0, at the matching time.
             const std::vector<std::uint8_t> keys = WriteKeyframeBlock({{IntegerKey(0, 255), IntegerKey(1000, 0)}});
             const std::int32_t threshold = FieldThreshold(keys.data(), keys.size(), t);
             std::vector<Pixel32> windowsFirst = ToWindowsOrder(first), windowsSecond = ToWindowsOrder(second);
             DissolveRows32(windowsFirst.data(), windowsSecond.data(), height, width, threshold, threshold,
                            RowCallbacks{});
             first = ToWindowsOrder(windowsFirst);
         }},
        {"iris",
         irisParameters,
         true,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             // The Windows plug-in with the editor's default keys, at the matching time: the span path.
             IrisReference(kIrisStartValues, kIrisEndValues, first, second, width, height, t);
         }},
        {"iris",
         irisParameters,
         true,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             IrisReference(kSoftIrisStart, kSoftIrisEnd, first, second, width, height, t);
         },
         [](Frei0rModule& module, f0r_instance_t instance) {
             // Blend, eccentricity and angle (editor parameters 3 to 5) at start and at end.
             for (int k = 3; k < kIrisParamCount; ++k) {
                 const double range = kIrisMaximums[k] - kIrisMinimums[k];
                 double start = (kSoftIrisStart[k] - kIrisMinimums[k]) / range;
                 double end = (kSoftIrisEnd[k] - kIrisMinimums[k]) / range;
                 module.setParam(instance, &start, 1 + 2 * k);
                 module.setParam(instance, &end, 2 + 2 * k);
             }
         },
         "iris_pixel_path"},
        {"glowfade",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Brightness of first input", F0R_PARAM_BOOL},
          {"Bright pixels first", F0R_PARAM_BOOL}},
         true,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             // The Windows plug-in with its default settings: the Out image's brightness, bright first.
             LumaFadeRows(first.data(), second.data(), height, width, t, 1, 0, RowCallbacks{});
         }},
        {"greymatte",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Control image", F0R_PARAM_STRING},
          {"White to black", F0R_PARAM_BOOL},
          {"Feathered", F0R_PARAM_BOOL}},
         true,
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height, float t) {
             // The Windows kernel with the same control picture, white first, feathered.
             ControlImageView view;
             const std::vector<std::uint8_t> block = MatteControlBlock(view);
             FeatheredMatteRows(first.data(), second.data(), height, width, 1, t, view, RowCallbacks{});
         },
         [](Frei0rModule& module, f0r_instance_t instance) {
             const char* path = MatteControlFile().c_str();
             module.setParam(instance, &path, 1);
             double on = 1.0;
             module.setParam(instance, &on, 2);
             module.setParam(instance, &on, 3);
         }},
    };
    return cases;
}

// Each test of one transition loads its shared object afresh.
class Frei0rTest : public ::testing::TestWithParam<Frei0rCase> {
protected:
    void SetUp() override { ASSERT_TRUE(module.ok()) << dlerror(); }
    static constexpr int width = 37, height = 23;
    Frei0rModule module{GetParam().name};
};

// Random frames with every alpha, and the same made opaque.
std::vector<Pixel32> Opaque(std::vector<Pixel32> frame) {
    for (Pixel32& p : frame) p |= 0xFF000000u;
    return frame;
}

// One instance of a loaded transition, set up as the case's reference assumes.
struct Frei0rInstance {
    Frei0rInstance(Frei0rModule& module, const Frei0rCase& c, int width, int height)
        : module(module), handle(module.construct(width, height)) {
        if (handle && c.configure) c.configure(module, handle);
    }
    ~Frei0rInstance() {
        if (handle) module.destruct(handle);
    }
    void Set(int index, double value) { module.setParam(handle, &value, index); }
    std::vector<Pixel32> Render(double progress, const std::vector<Pixel32>& first, const std::vector<Pixel32>& second) {
        Set(0, progress);
        std::vector<Pixel32> out(first.size() + 1, 0xDEADBEEFu);
        module.update2(handle, 0.0, first.data(), second.data(), nullptr, out.data());
        EXPECT_EQ(out.back(), 0xDEADBEEFu) << "wrote past the frame";
        out.pop_back();
        return out;
    }
    Frei0rModule& module;
    f0r_instance_t handle;
};

TEST_P(Frei0rTest, DeclaresAMixerWithItsParameters) {
    const Frei0rCase& c = GetParam();
    EXPECT_EQ(module.init(), 1);
    f0r_plugin_info_t info{};
    module.info(&info);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_GT(std::string(info.explanation).size(), 10u);
    ASSERT_EQ(info.num_params, static_cast<int>(c.parameters.size()));
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        module.paramInfo(&param, i);
        EXPECT_STREQ(param.name, c.parameters[i].name);
        EXPECT_EQ(param.type, c.parameters[i].type);
        ASSERT_NE(param.explanation, nullptr);
        // Every parameter says what it does, beyond repeating its name.
        EXPECT_GT(std::string(param.explanation).size(), std::string(param.name).size() + 20) << param.name;
    }
}

TEST_P(Frei0rTest, RendersWhatTheWindowsKernelRendersOnOpaqueFrames) {
    const Frei0rCase& c = GetParam();
    const std::vector<Pixel32> first = Opaque(RandomFrame(width * height, 21)),
                               second = Opaque(RandomFrame(width * height, 22));
    Frei0rInstance instance(module, c, width, height);
    ASSERT_NE(instance.handle, nullptr);
    for (const double progress : {0.001, 0.3, 0.5, 0.77, 0.999}) {
        double readBack = -1.0;
        const std::vector<Pixel32> out = instance.Render(progress, first, second);
        module.getParam(instance.handle, &readBack, 0);
        EXPECT_EQ(readBack, progress);
        std::vector<Pixel32> expected = first;
        c.reference(expected, second, width, height, static_cast<float>(progress));
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << c.name << " progress " << progress << " pixel " << i;
    }
}

TEST_P(Frei0rTest, EndsExactlyOnTheFirstAndTheSecondInput) {
    const Frei0rCase& c = GetParam();
    // Every alpha, so that no conversion may round the ends.
    const std::vector<Pixel32> first = RandomFrame(width * height, 31), second = RandomFrame(width * height, 32);
    Frei0rInstance instance(module, c, width, height);
    ASSERT_NE(instance.handle, nullptr);
    // Parameters that would draw something at either end if they were asked.
    for (int i = 1; i < static_cast<int>(c.parameters.size()); ++i)
        if (c.parameters[i].type == F0R_PARAM_DOUBLE) instance.Set(i, 0.5);
    const struct {
        double progress;
        bool second;
    } ends[] = {{0.0, false}, {-0.5, false}, {std::nan(""), false}, {1.0, true}, {2.0, true}};
    for (const auto& end : ends) {
        const std::vector<Pixel32> out = instance.Render(end.progress, first, second);
        EXPECT_EQ(out, end.second ? second : first) << c.name << " progress " << end.progress;
    }
}

TEST_P(Frei0rTest, StraightAlphaKeepsATransparentPixelsColourOutOfTheMix) {
    const Frei0rCase& c = GetParam();
    // A transparent red first input and a half-transparent blue second, in RGBA words.
    const std::vector<Pixel32> first(width * height, 0x000000FFu), second(width * height, 0x80FF0000u);
    Frei0rInstance instance(module, c, width, height);
    ASSERT_NE(instance.handle, nullptr);
    std::size_t visible = 0;
    for (const double progress : {0.25, 0.5, 0.75}) {
        const std::vector<Pixel32> out = instance.Render(progress, first, second);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] >> 24 == 0) continue;
            ++visible;
            ASSERT_EQ(out[i] & 0xFFFFFFu, 0xFF0000u) << c.name << " progress " << progress << " pixel " << i;
        }
    }
    EXPECT_GT(visible, 0u) << c.name;
}

TEST(Frei0rStraightAlpha, MixfadeHalfwayFromTransparentRedToHalfBlueIsQuarterBlue) {
    Frei0rModule module("mixfade");
    ASSERT_TRUE(module.ok()) << dlerror();
    f0r_instance_t instance = module.construct(1, 1);
    double half = 0.5;
    module.setParam(instance, &half, 0);
    const Pixel32 transparentRed = 0x000000FFu, halfBlue = 0x80FF0000u;
    Pixel32 out = 0;
    module.update2(instance, 0.0, &transparentRed, &halfBlue, nullptr, &out);
    EXPECT_EQ(out, 0x40FF0000u);  // (0, 0, 255) at alpha 64
    module.destruct(instance);
}

// Straight RGBA and premultiplied RGBA, each colour rounded to nearest.
Pixel32 PremultipliedPixel(Pixel32 p) {
    const double alpha = p >> 24;
    Pixel32 result = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= static_cast<Pixel32>(std::lround((p >> shift & 0xFF) * alpha / 255.0)) << shift;
    return result;
}

Pixel32 StraightPixel(Pixel32 p) {
    const double alpha = p >> 24;
    if (alpha == 0) return 0;
    Pixel32 result = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= static_cast<Pixel32>(std::min(255L, std::lround((p >> shift & 0xFF) * 255.0 / alpha))) << shift;
    return result;
}

// What a transition must make of straight frames: one that takes pixels
// whole renders the words as they are; one that mixes mixes them in
// premultiplied form, gives back a pixel it left or took whole exactly, and
// makes the others straight. kept counts the pixels given back.
std::vector<Pixel32> StraightResult(const Frei0rCase& c, const std::vector<Pixel32>& first,
                                    const std::vector<Pixel32>& second, int width, int height, double progress,
                                    std::size_t& kept) {
    std::vector<Pixel32> premultipliedFirst = first, premultipliedSecond = second;
    if (c.mixes) {
        for (Pixel32& p : premultipliedFirst) p = PremultipliedPixel(p);
        for (Pixel32& p : premultipliedSecond) p = PremultipliedPixel(p);
    }
    std::vector<Pixel32> mixed = premultipliedFirst;
    c.reference(mixed, premultipliedSecond, width, height, static_cast<float>(progress));
    kept = 0;
    if (!c.mixes) return mixed;
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        if (mixed[i] == premultipliedFirst[i]) {
            mixed[i] = first[i];
            ++kept;
        } else if (mixed[i] == premultipliedSecond[i]) {
            mixed[i] = second[i];
            ++kept;
        } else {
            mixed[i] = StraightPixel(mixed[i]);
        }
    }
    return mixed;
}

TEST_P(Frei0rTest, MixesStraightFramesInPremultipliedForm) {
    const Frei0rCase& c = GetParam();
    const std::vector<Pixel32> first = RandomFrame(width * height, 41), second = RandomFrame(width * height, 42);
    Frei0rInstance instance(module, c, width, height);
    ASSERT_NE(instance.handle, nullptr);
    for (const double progress : {0.3, 0.6}) {
        const std::vector<Pixel32> out = instance.Render(progress, first, second);
        std::size_t kept = 0;
        const std::vector<Pixel32> expected = StraightResult(c, first, second, width, height, progress, kept);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << c.name << " progress " << progress << " pixel " << i;
        if (c.mixes && std::string(c.name) != "mixfade") {
            EXPECT_GT(kept, 0u) << c.name;
        }
    }
}

// Frames large enough for the instance's own threads, rendered by several
// host threads at once, each with its instance; then the shared object is
// unloaded and loaded again, and renders the same. The frames are opaque but
// for one pixel in the last rows of one of them, which must still make the
// whole frame mix in premultiplied form (the bands see it last). The frame's
// height leaves a short last band. Run under ThreadSanitizer as well.
TEST_P(Frei0rTest, LargeFramesOnManyThreadsAcrossUnloadAndReload) {
    const Frei0rCase& c = GetParam();
    constexpr int bigWidth = 1281, bigHeight = 721;
    const std::size_t pixels = static_cast<std::size_t>(bigWidth) * bigHeight;
    const std::vector<Pixel32> first = Opaque(RandomFrame(pixels, 61)), second = Opaque(RandomFrame(pixels, 62));
    std::vector<Pixel32> translucentSecond = second;
    translucentSecond[pixels - bigWidth / 2] &= 0x7FFFFFFFu;
    std::vector<Pixel32> opaqueExpected = first;
    c.reference(opaqueExpected, second, bigWidth, bigHeight, 0.4f);
    std::size_t kept = 0;
    const std::vector<Pixel32> translucentExpected =
        StraightResult(c, first, translucentSecond, bigWidth, bigHeight, 0.4, kept);

    for (int load = 0; load < 2; ++load) {
        Frei0rModule loaded(c.name);
        ASSERT_TRUE(loaded.ok()) << dlerror();
        loaded.init();
        std::vector<std::thread> hosts;
        std::vector<int> mismatches(3, 0);
        for (std::size_t t = 0; t < mismatches.size(); ++t)
            hosts.emplace_back([&, t] {
                Frei0rInstance instance(loaded, c, bigWidth, bigHeight);
                if (instance.handle == nullptr) {
                    mismatches[t] = -1;
                    return;
                }
                for (int frame = 0; frame < 2; ++frame) {
                    mismatches[t] += instance.Render(0.4, first, second) != opaqueExpected;
                    mismatches[t] += instance.Render(0.4, first, translucentSecond) != translucentExpected;
                }
            });
        for (std::thread& host : hosts) host.join();
        for (std::size_t t = 0; t < mismatches.size(); ++t)
            EXPECT_EQ(mismatches[t], 0) << c.name << ", load " << load << ", host thread " << t;
    }
}

TEST_P(Frei0rTest, RendersInPlaceOverTheFirstFrame) {
    const Frei0rCase& c = GetParam();
    const std::vector<Pixel32> first = RandomFrame(width * height, 51), second = RandomFrame(width * height, 52);
    Frei0rInstance instance(module, c, width, height);
    ASSERT_NE(instance.handle, nullptr);
    const std::vector<Pixel32> apart = instance.Render(0.6, first, second);
    std::vector<Pixel32> inPlace = first;
    module.update2(instance.handle, 0.0, inPlace.data(), second.data(), nullptr, inPlace.data());
    EXPECT_EQ(inPlace, apart);
}

// An output that is the second input, with frames opaque and not, large
// enough for the instance's threads and small.
TEST_P(Frei0rTest, RendersInPlaceOverTheSecondFrame) {
    const Frei0rCase& c = GetParam();
    for (const auto& [w, h] : {std::pair{width, height}, std::pair{1281, 721}}) {
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        for (const bool opaque : {true, false}) {
            std::vector<Pixel32> first = RandomFrame(pixels, 53), second = RandomFrame(pixels, 54);
            if (opaque) first = Opaque(first), second = Opaque(second);
            Frei0rInstance instance(module, c, w, h);
            ASSERT_NE(instance.handle, nullptr);
            const std::vector<Pixel32> apart = instance.Render(0.6, first, second);
            std::vector<Pixel32> inPlace = second;
            module.update2(instance.handle, 0.0, first.data(), inPlace.data(), nullptr, inPlace.data());
            EXPECT_EQ(inPlace, apart) << c.name << " " << w << " x " << h << (opaque ? ", opaque" : ", translucent");
        }
    }
}

// Frames large enough to be written past the cache: opaque, they give the
// Windows kernel's frame; opaque but for one pixel of the first input in a
// band in the middle, that band alone is mixed in premultiplied form, and the
// result is what the whole frame's mix gives.
TEST_P(Frei0rTest, ATranslucentPixelInTheMiddleOfALargeFrame) {
    const Frei0rCase& c = GetParam();
    constexpr int bigWidth = 1101, bigHeight = 1003;
    const std::size_t pixels = static_cast<std::size_t>(bigWidth) * bigHeight;
    std::vector<Pixel32> first = Opaque(RandomFrame(pixels, 71));
    const std::vector<Pixel32> second = Opaque(RandomFrame(pixels, 72));
    Frei0rInstance instance(module, c, bigWidth, bigHeight);
    ASSERT_NE(instance.handle, nullptr);
    std::vector<Pixel32> opaqueExpected = first;
    c.reference(opaqueExpected, second, bigWidth, bigHeight, 0.45f);
    EXPECT_EQ(instance.Render(0.45, first, second), opaqueExpected) << c.name << ", opaque";

    first[pixels / 2 + 17] &= 0x3FFFFFFFu;
    std::size_t kept = 0;
    const std::vector<Pixel32> expected = StraightResult(c, first, second, bigWidth, bigHeight, 0.45, kept);
    const std::vector<Pixel32> out = instance.Render(0.45, first, second);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << c.name << " pixel " << i;
}

// Frames large enough for the instance's threads and to be written past the
// cache, in runs as a clip gives them: translucent throughout, opaque, opaque
// but for their lower half, each into a frame of its own and over either
// input. Every frame is rendered as it would be alone, whatever the one
// before it was.
TEST_P(Frei0rTest, RunsOfTranslucentAndOpaqueFramesOnThePoolInEveryPlace) {
    const Frei0rCase& c = GetParam();
    constexpr int bigWidth = 1101, bigHeight = 1003;
    const std::size_t pixels = static_cast<std::size_t>(bigWidth) * bigHeight;
    struct Frames {
        const char* name;
        std::vector<Pixel32> first, second, expected;
    };
    std::vector<Frames> kinds = {{"translucent", RandomFrame(pixels, 81), RandomFrame(pixels, 82), {}},
                                 {"opaque", Opaque(RandomFrame(pixels, 83)), Opaque(RandomFrame(pixels, 84)), {}},
                                 {"lower half translucent", Opaque(RandomFrame(pixels, 85)), RandomFrame(pixels, 86), {}}};
    std::copy_n(Opaque(kinds[2].second).begin(), pixels / 2, kinds[2].second.begin());
    // Opaque frames are rendered as they are; the others are the whole frame's mix.
    kinds[1].expected = kinds[1].first;
    c.reference(kinds[1].expected, kinds[1].second, bigWidth, bigHeight, 0.35f);
    for (Frames* f : {&kinds[0], &kinds[2]}) {
        std::size_t kept = 0;
        f->expected = StraightResult(c, f->first, f->second, bigWidth, bigHeight, 0.35, kept);
    }
    enum class Into { Own, First, Second };
    for (const Into into : {Into::Own, Into::First, Into::Second}) {
        Frei0rInstance instance(module, c, bigWidth, bigHeight);
        ASSERT_NE(instance.handle, nullptr);
        instance.Set(0, 0.35);
        for (const std::size_t kind : {0, 0, 1, 2, 2, 1, 0}) {
            std::vector<Pixel32> first = kinds[kind].first, second = kinds[kind].second, own(pixels);
            Pixel32* out = into == Into::First ? first.data() : into == Into::Second ? second.data() : own.data();
            module.update2(instance.handle, 0.0, first.data(), second.data(), nullptr, out);
            EXPECT_TRUE(std::equal(out, out + pixels, kinds[kind].expected.begin()))
                << c.name << ", " << kinds[kind].name << " frames, into "
                << (into == Into::First ? "the first input" : into == Into::Second ? "the second input" : "its own");
        }
    }
}

TEST_P(Frei0rTest, OddSizesAndOutOfRangeIndicesAreSafe) {
    f0r_param_info_t param{"untouched", -1, nullptr};
    module.paramInfo(&param, -1);
    module.paramInfo(&param, 1000);
    EXPECT_STREQ(param.name, "untouched");
    for (const auto& [width, height] : {std::pair{0u, 0u}, std::pair{1u, 1u}, std::pair{0u, 9u}, std::pair{3u, 1u}}) {
        f0r_instance_t instance = module.construct(width, height);
        ASSERT_NE(instance, nullptr);
        double value = 0.5;
        module.setParam(instance, &value, 0);
        module.setParam(instance, &value, 99);
        module.setParam(instance, nullptr, 0);
        std::vector<Pixel32> first(width * height + 1, 1), second(width * height + 1, 2), out(width * height + 1, 7);
        module.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
        EXPECT_EQ(out.back(), 7u);
        module.destruct(instance);
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, Frei0rTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Frei0rCase>& info) {
                             return std::string(info.param.label != nullptr ? info.param.label : info.param.name);
                         });

TEST(Frei0rMatte, WhiteToBlackMeansWhiteFirstWithEitherEdge) {
    Frei0rModule module("greymatte");
    ASSERT_TRUE(module.ok()) << dlerror();
    // No control image: the gradient from black at the left to white at the right.
    const int width = 64, height = 4;
    const std::vector<Pixel32> black(width * height, 0xFF000000u), white(width * height, 0xFFFFFFFFu);
    const struct {
        bool feathered, whiteFirst;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        f0r_instance_t instance = module.construct(width, height);
        double feathered = c.feathered, whiteFirst = c.whiteFirst, progress = 0.2;
        module.setParam(instance, &feathered, 3);
        module.setParam(instance, &whiteFirst, 2);
        module.setParam(instance, &progress, 0);
        std::vector<Pixel32> out(black.size());
        module.update2(instance, 0.0, black.data(), white.data(), nullptr, out.data());
        module.destruct(instance);
        const int changedColumn = c.whiteFirst ? width - 1 : 0, keptColumn = c.whiteFirst ? 0 : width - 1;
        for (int y = 0; y < height; ++y) {
            EXPECT_NE(out[y * width + changedColumn], black[0]) << "feathered " << c.feathered << " white first "
                                                                << c.whiteFirst << " row " << y;
            EXPECT_EQ(out[y * width + keptColumn], black[0]) << "feathered " << c.feathered << " white first "
                                                             << c.whiteFirst << " row " << y;
        }
    }
}

// A control image that cannot be read leaves the first input, on frames
// small and large enough for the instance's threads, until the path names one
// that can: the next frame then has its matte.
TEST(Frei0rMatte, AControlImageThatCannotBeReadLeavesTheFirstInput) {
    Frei0rModule module("greymatte");
    ASSERT_TRUE(module.ok()) << dlerror();
    const std::string notAPicture = ::testing::TempDir() + "frei0r_matte_not_a_picture.bmp";
    WriteFileBytes(notAPicture, std::vector<std::uint8_t>(100, 'x'));
    const std::string missing = ::testing::TempDir() + "frei0r_matte_no_such_file.bmp";
    const Frei0rCase& matte = Cases().back();
    ASSERT_STREQ(matte.name, "greymatte");
    for (const auto& [width, height] : {std::pair{37, 23}, std::pair{1281, 721}}) {
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        const std::vector<Pixel32> first = Opaque(RandomFrame(pixels, 91)), second = Opaque(RandomFrame(pixels, 92));
        Frei0rInstance instance(module, matte, width, height);
        ASSERT_NE(instance.handle, nullptr);
        for (const std::string& path : {missing, notAPicture}) {
            const char* text = path.c_str();
            module.setParam(instance.handle, &text, 1);
            EXPECT_EQ(instance.Render(0.5, first, second), first) << path << ", " << width << " x " << height;
        }
        const char* readable = MatteControlFile().c_str();
        module.setParam(instance.handle, &readable, 1);
        std::vector<Pixel32> expected = first;
        matte.reference(expected, second, width, height, 0.5f);
        EXPECT_EQ(instance.Render(0.5, first, second), expected) << width << " x " << height;
    }
}

// Renders of one instance at the same Progress with other thresholds give
// the frames of their own keys.
TEST(Frei0rScatter, EachRenderTakesTheThresholdsItIsGiven) {
    Frei0rModule module("scatter");
    ASSERT_TRUE(module.ok()) << dlerror();
    constexpr int width = 19, height = 7;
    const std::vector<Pixel32> first = RandomFrame(width * height, 81), second = RandomFrame(width * height, 82);
    f0r_instance_t instance = module.construct(width, height);
    ASSERT_NE(instance, nullptr);
    const struct {
        double atStart, atEnd;
        std::int32_t startKey, endKey;
    } settings[] = {{1.0, 0.0, 255, 0}, {0.2, 0.9, 51, 230}, {1.0, 0.0, 255, 0}};
    for (const auto& setting : settings) {
        double progress = 0.5, atStart = setting.atStart, atEnd = setting.atEnd;
        module.setParam(instance, &progress, 0);
        module.setParam(instance, &atStart, 1);
        module.setParam(instance, &atEnd, 2);
        std::vector<Pixel32> out(first.size());
        module.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
        const std::vector<std::uint8_t> keys =
            WriteKeyframeBlock({{IntegerKey(0, setting.startKey), IntegerKey(1000, setting.endKey)}});
        const std::int32_t threshold = FieldThreshold(keys.data(), keys.size(), 0.5f);
        std::vector<Pixel32> expected = ToWindowsOrder(first);
        const std::vector<Pixel32> windowsSecond = ToWindowsOrder(second);
        DissolveRows32(expected.data(), windowsSecond.data(), height, width, threshold, threshold, RowCallbacks{});
        EXPECT_EQ(out, ToWindowsOrder(expected)) << "thresholds " << setting.atStart << " to " << setting.atEnd;
    }
    module.destruct(instance);
}

TEST(Frei0rIris, TheCentreIsFourNumbersInTheEditorsRange) {
    Frei0rModule module("iris");
    ASSERT_TRUE(module.ok()) << dlerror();
    const int width = 48, height = 30;
    const std::vector<Pixel32> first = Opaque(RandomFrame(width * height, 61)),
                               second = Opaque(RandomFrame(width * height, 62));
    // Centre X and Y at start and at end, as frei0r values and in the editor's percent.
    const struct {
        double x0, y0, x1, y1;
        std::int32_t editorX0, editorY0, editorX1, editorY1;
    } centres[] = {{0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0},
                   {0.0, 1.0, 0.25, 0.75, -150, 150, -75, 75},
                   {0.6, 0.4, 1.0, 0.0, 30, -30, 150, -150}};
    for (const auto& c : centres) {
        f0r_instance_t instance = module.construct(width, height);
        const double values[] = {c.x0, c.y0, c.x1, c.y1};
        for (int i = 0; i < 4; ++i) module.setParam(instance, const_cast<double*>(&values[i]), 1 + i);
        for (const double progress : {0.2, 0.7}) {
            module.setParam(instance, const_cast<double*>(&progress), 0);
            std::vector<Pixel32> out(first.size());
            module.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
            std::int32_t start[kIrisParamCount], end[kIrisParamCount];
            std::copy(std::begin(kIrisStartValues), std::end(kIrisStartValues), start);
            std::copy(std::begin(kIrisEndValues), std::end(kIrisEndValues), end);
            start[0] = c.editorX0, start[1] = c.editorY0, end[0] = c.editorX1, end[1] = c.editorY1;
            std::vector<Pixel32> expected = first;
            IrisReference(start, end, expected, second, width, height, static_cast<float>(progress));
            EXPECT_EQ(out, expected) << "centre " << c.x0 << ", " << c.y0 << " to " << c.x1 << ", " << c.y1
                                     << " progress " << progress;
        }
        module.destruct(instance);
    }
}

}  // namespace
