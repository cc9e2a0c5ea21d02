// libqrencode (what the styled code uses) against qrcodegen (what it used), for the same
// module matrices.
#include <benchmark/benchmark.h>
#include <qrcodegen.hpp>
#include <qrencode.h>
#include <cmath>
#include <vector>

namespace {

// The QR encoders side by side on the create job's kinds of payload: qrcodegen (what the
// styled code uses) and libqrencode, at level H, each choosing version and mask itself.
// Counters: version, and whether both made the same module matrix.
const char* const kPayloads[] = {
    "100001",
    "https://example.com/velunor/peer-test",
    "BEGIN:VCARD\nVERSION:3.0\nN:Ana Lopez\nTEL:34600123456\nADR:Calle 1\nEMAIL:ana@example."
    "com\nEND:VCARD",
};

// `mask` -1 lets the encoder try all eight masks and keep the best.
std::vector<bool> qrcodegenMatrix(const char* text, int* version = nullptr, int mask = -1) {
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
        qrcodegen::QrSegment::makeSegments(text), qrcodegen::QrCode::Ecc::HIGH, 1, 40, mask,
        false);
    if (version)
        *version = code.getVersion();
    std::vector<bool> modules(size_t(code.getSize()) * size_t(code.getSize()));
    for (int y = 0; y < code.getSize(); ++y)
        for (int x = 0; x < code.getSize(); ++x)
            modules[size_t(y) * size_t(code.getSize()) + size_t(x)] = code.getModule(x, y);
    return modules;
}

std::vector<bool> libqrencodeMatrix(const char* text, int* version = nullptr) {
    QRcode* code = QRcode_encodeString(text, 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (!code)
        return {};
    if (version)
        *version = code->version;
    std::vector<bool> modules(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i] = code->data[i] & 1;
    QRcode_free(code);
    return modules;
}

// The mask a matrix carries in its format bits (beside the top-left finder).
int maskOf(const std::vector<bool>& modules) {
    const int width = int(std::lround(std::sqrt(double(modules.size()))));
    auto at = [&](int x, int y) { return int(modules[size_t(y) * size_t(width) + size_t(x)]); };
    int bits = 0;
    for (int i = 0; i <= 5; ++i)
        bits |= at(8, i) << i;
    bits |= at(8, 7) << 6;
    bits |= at(8, 8) << 7;
    bits |= at(7, 8) << 8;
    for (int i = 9; i < 15; ++i)
        bits |= at(14 - i, 8) << i;
    return ((bits ^ 0x5412) >> 10) & 7;
}

void BM_EncodeQrcodegen(benchmark::State& state) {
    const char* text = kPayloads[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(qrcodegenMatrix(text));
    int version = 0;
    const bool same = qrcodegenMatrix(text, &version) == libqrencodeMatrix(text);
    state.counters["version"] = version;
    state.counters["same_matrix"] = same;
}
BENCHMARK(BM_EncodeQrcodegen)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_EncodeLibqrencode(benchmark::State& state) {
    const char* text = kPayloads[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(libqrencodeMatrix(text));
    int version = 0;
    libqrencodeMatrix(text, &version);
    state.counters["version"] = version;
}
BENCHMARK(BM_EncodeLibqrencode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// qrcodegen given the mask libqrencode chose: the same matrix, without the mask search.
void BM_EncodeQrcodegenSameMask(benchmark::State& state) {
    const char* text = kPayloads[state.range(0)];
    const std::vector<bool> reference = libqrencodeMatrix(text);
    const int mask = maskOf(reference);
    for (auto _ : state)
        benchmark::DoNotOptimize(qrcodegenMatrix(text, nullptr, mask));
    state.counters["mask"] = mask;
    state.counters["same_matrix"] = qrcodegenMatrix(text, nullptr, mask) == reference;
}
BENCHMARK(BM_EncodeQrcodegenSameMask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
