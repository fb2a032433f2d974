// The frei0r shared objects loaded as an editor loads them, through dlopen,
// held against the kernels they wrap.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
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
#include "keyframe_writer.h"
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
// the Windows kernel, given frames in frei0r's RGBA order.
struct Frei0rCase {
    const char* name;
    std::vector<ExpectedParameter> parameters;
    std::function<void(std::vector<Pixel32>& rgbaFirst, const std::vector<Pixel32>& rgbaSecond, int width,
                       int height, double progress)>
        reference;
    // Sets the parameters beyond Progress that the reference assumes; may be empty.
    std::function<void(Frei0rModule& module, f0r_instance_t instance)> configure = {};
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

const std::vector<Frei0rCase>& Cases() {
    static const std::vector<Frei0rCase> cases = {
        {"mixfade",
         {{"Progress", F0R_PARAM_DOUBLE}},
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height,
            double progress) {
             const float t = progress > 1.0 ? 1.0f : progress > 0.0 ? static_cast<float>(progress) : 0.0f;
             CrossFadeRender(first.data(), second.data(), height, width, t, t, nullptr, nullptr);
         }},
        {"scatter",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Threshold at start", F0R_PARAM_DOUBLE},
          {"Threshold at end", F0R_PARAM_DOUBLE}},
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height,
            double progress) {
             // The Windows plug-in with keys from 255 to 0, at the matching time.
             const std::vector<std::uint8_t> keys = WriteKeyframeBlock({{IntegerKey(0, 255), IntegerKey(1000, 0)}});
             const float t = progress > 1.0 ? 1.0f : progress > 0.0 ? static_cast<float>(progress) : 0.0f;
             const std::int32_t threshold = FieldThreshold(keys.data(), keys.size(), t);
             std::vector<Pixel32> windowsFirst = ToWindowsOrder(first), windowsSecond = ToWindowsOrder(second);
             DissolveRows32(windowsFirst.data(), windowsSecond.data(), height, width, threshold, threshold, nullptr,
                            nullptr);
             first = ToWindowsOrder(windowsFirst);
         }},
        {"iris",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Center at start", F0R_PARAM_POSITION},
          {"Center at end", F0R_PARAM_POSITION},
          {"Radius at start", F0R_PARAM_DOUBLE},
          {"Radius at end", F0R_PARAM_DOUBLE},
          {"Blend at start", F0R_PARAM_DOUBLE},
          {"Blend at end", F0R_PARAM_DOUBLE},
          {"Eccentricity at start", F0R_PARAM_DOUBLE},
          {"Eccentricity at end", F0R_PARAM_DOUBLE},
          {"Angle at start", F0R_PARAM_DOUBLE},
          {"Angle at end", F0R_PARAM_DOUBLE}},
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height,
            double progress) {
             // The Windows plug-in with the editor's default keys, at the matching time.
             std::vector<WrittenParameter> keys;
             for (int k = 0; k < kIrisParamCount; ++k)
                 keys.push_back({FloatKey(0, static_cast<float>(kIrisStartValues[k])),
                                 FloatKey(1000, static_cast<float>(kIrisEndValues[k]))});
             const std::vector<std::uint8_t> block = WriteKeyframeBlock(keys);
             const float t = progress > 1.0 ? 1.0f : progress > 0.0 ? static_cast<float>(progress) : 0.0f;
             IrisParams even, odd;
             EvaluateIrisBlock(block.data(), block.size(), 0, FieldTimes{t, t}, even, odd);
             RenderIris(even, odd, first.data(), second.data(), height, width, nullptr, nullptr);
         }},
        {"glowfade",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Brightness of first input", F0R_PARAM_BOOL},
          {"Bright pixels first", F0R_PARAM_BOOL}},
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height,
            double progress) {
             // The Windows plug-in with its default settings: the Out image's brightness, bright first.
             const float t = progress > 1.0 ? 1.0f : progress > 0.0 ? static_cast<float>(progress) : 0.0f;
             LumaFadeRows(first.data(), second.data(), height, width, t, 1, 0, nullptr, nullptr);
         }},
        {"greymatte",
         {{"Progress", F0R_PARAM_DOUBLE},
          {"Control image", F0R_PARAM_STRING},
          {"White to black", F0R_PARAM_BOOL},
          {"Feathered", F0R_PARAM_BOOL}},
         [](std::vector<Pixel32>& first, const std::vector<Pixel32>& second, int width, int height,
            double progress) {
             // The Windows kernel with the same control picture, white first, feathered.
             ControlImageView view;
             const std::vector<std::uint8_t> block = MatteControlBlock(view);
             const float t = progress > 1.0 ? 1.0f : progress > 0.0 ? static_cast<float>(progress) : 0.0f;
             FeatheredMatteRows(first.data(), second.data(), height, width, 1, t, view, nullptr, nullptr);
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

class Frei0rTest : public ::testing::TestWithParam<Frei0rCase> {};

TEST_P(Frei0rTest, DeclaresAMixerWithItsParameters) {
    const Frei0rCase& c = GetParam();
    Frei0rModule module(c.name);
    ASSERT_TRUE(module.ok()) << dlerror();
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
    }
}

TEST_P(Frei0rTest, RendersWhatTheWindowsKernelRenders) {
    const Frei0rCase& c = GetParam();
    Frei0rModule module(c.name);
    ASSERT_TRUE(module.ok()) << dlerror();
    const int width = 37, height = 23;
    const std::vector<Pixel32> first = RandomFrame(width * height, 21), second = RandomFrame(width * height, 22);
    f0r_instance_t instance = module.construct(width, height);
    ASSERT_NE(instance, nullptr);
    if (c.configure) c.configure(module, instance);
    for (const double progress : {0.0, 0.3, 0.5, 0.77, 1.0, -0.5, 2.0, std::nan("")}) {
        double value = progress;
        module.setParam(instance, &value, 0);
        double readBack = -1.0;
        module.getParam(instance, &readBack, 0);
        EXPECT_TRUE(readBack == progress || (std::isnan(readBack) && std::isnan(progress)));

        std::vector<Pixel32> out(first.size() + 1, 0xDEADBEEFu);
        module.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
        std::vector<Pixel32> expected = first;
        c.reference(expected, second, width, height, progress);
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << c.name << " progress " << progress << " pixel " << i;
        EXPECT_EQ(out.back(), 0xDEADBEEFu) << "wrote past the frame";
    }
    module.destruct(instance);
}

TEST_P(Frei0rTest, OddSizesAndOutOfRangeIndicesAreSafe) {
    Frei0rModule module(GetParam().name);
    ASSERT_TRUE(module.ok()) << dlerror();
    f0r_param_info_t param{"untouched", -1, nullptr};
    module.paramInfo(&param, -1);
    module.paramInfo(&param, 1000);
    EXPECT_STREQ(param.name, "untouched");
    for (const auto& [width, height] : {std::pair{0u, 0u}, std::pair{1u, 1u}, std::pair{0u, 9u}, std::pair{3u, 1u}}) {
        f0r_instance_t instance = module.construct(width, height);
        ASSERT_NE(instance, nullptr);
        double value = 0.5;
        module.setParam(instance, &value, 99);
        module.setParam(instance, nullptr, 0);
        std::vector<Pixel32> first(width * height + 1, 1), second(width * height + 1, 2), out(width * height + 1, 7);
        module.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
        EXPECT_EQ(out.back(), 7u);
        module.destruct(instance);
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, Frei0rTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Frei0rCase>& info) { return std::string(info.param.name); });

}  // namespace
