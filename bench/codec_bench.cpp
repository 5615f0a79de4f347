// Codec throughput against memcpy (the yardstick), OpenSSL's block functions
// and, where its source is at hand, aklomp/base64 on each of its paths (the
// peers), on the same buffers in one run, for every codec path this
// processor runs: 1 KiB and 1 MiB, and a mix of link-sized payloads (20 to 200
// bytes, one call each); and the cost of one whole change of the fields.
// Every benchmark reports the same statistics (median, min, max) over the
// same repetitions; scripts/bench.sh runs them interleaved in random order
// and bench/codec_report.py turns them into ratios.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conversion/base64.h"
#include "conversion/base64_paths.h"
#include "conversion/change_sequence.h"
#include "conversion/link_schemes.h"
#include "tests/counting_new.h"

#if TARVIK_BENCH_AKLOMP
#include <libbase64.h>
#endif

namespace {

using tarvik::Base64Path;

// The size that stands for the mix of link-sized payloads.
constexpr int64_t kLinkMix = 0;

// Several hundred different small buffers, taken in turn, so that the branch
// predictor cannot learn one input; one buffer for the large size. The mix
// takes sizes from 20 to 200 bytes at random.
struct Inputs {
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<std::vector<char>> texts;  // Base64 of bytes, zero-terminated
  size_t size;
};

const Inputs& InputsOf(size_t size) {
  static std::vector<Inputs> cache;
  for (const Inputs& inputs : cache) {
    if (inputs.size == size) return inputs;
  }
  Inputs inputs{{}, {}, size};
  std::mt19937 random(static_cast<unsigned>(size));
  const size_t count = size <= 4096 ? 512 : 1;
  for (size_t i = 0; i < count; ++i) {
    std::vector<unsigned char> bytes(size == kLinkMix ? 20 + random() % 181 : size);
    for (unsigned char& b : bytes)
      b = static_cast<unsigned char>(random());
    std::vector<char> text((bytes.size() + 2) / 3 * 4 + 1);
    tarvik::Base64Encode(text.data(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    inputs.bytes.push_back(std::move(bytes));
    inputs.texts.push_back(std::move(text));
  }
  cache.push_back(std::move(inputs));
  return cache.back();
}

// Bytes processed count the plain bytes in every direction, so that the
// speeds compare with memcpy's of the same bytes.
template <typename Body>
void RunOver(benchmark::State& state, Body body) {
  const Inputs& inputs = InputsOf(static_cast<size_t>(state.range(0)));
  size_t largest = 0;
  for (const auto& text : inputs.texts)
    largest = std::max(largest, text.size());
  std::vector<unsigned char> out(largest + 16);
  size_t i = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    body(out.data(), inputs.bytes[i], inputs.texts[i]);
    benchmark::ClobberMemory();
    bytes += static_cast<int64_t>(inputs.bytes[i].size());
    if (++i == inputs.bytes.size()) i = 0;
  }
  state.SetBytesProcessed(bytes);
}

void Memcpy(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto& bytes, const auto&) {
    std::memcpy(out, bytes.data(), bytes.size());
  });
}

void Encode(benchmark::State& state, Base64Path path) {
  RunOver(state, [path](unsigned char* out, const auto& bytes, const auto&) {
    benchmark::DoNotOptimize(tarvik::Base64EncodeOn(
        path, reinterpret_cast<char*>(out), bytes.data(), static_cast<uint32_t>(bytes.size())));
  });
}

void Decode(benchmark::State& state, Base64Path path) {
  RunOver(state, [path](unsigned char* out, const auto&, const auto& text) {
    benchmark::DoNotOptimize(
        tarvik::Base64DecodeOn(path, out, text.data(), static_cast<uint32_t>(text.size() - 1)));
  });
}

void OpenSslEncode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto& bytes, const auto&) {
    benchmark::DoNotOptimize(EVP_EncodeBlock(out, bytes.data(), static_cast<int>(bytes.size())));
  });
}

void OpenSslDecode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto&, const auto& text) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(out,
                                             reinterpret_cast<const unsigned char*>(text.data()),
                                             static_cast<int>(text.size() - 1)));
  });
}

#if TARVIK_BENCH_AKLOMP
// aklomp/base64 forced onto one of its paths; it decodes valid text only.
void AklompEncode(benchmark::State& state, int flags) {
  RunOver(state, [flags](unsigned char* out, const auto& bytes, const auto&) {
    size_t written = 0;
    base64_encode(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                  reinterpret_cast<char*>(out), &written, flags);
    benchmark::DoNotOptimize(written);
  });
}

void AklompDecode(benchmark::State& state, int flags) {
  RunOver(state, [flags](unsigned char* out, const auto&, const auto& text) {
    size_t written = 0;
    benchmark::DoNotOptimize(
        base64_decode(text.data(), text.size() - 1, reinterpret_cast<char*>(out), &written, flags));
    benchmark::DoNotOptimize(written);
  });
}

// Its paths, named after ours that they compare with; its AVX-512 encoder
// needs VBMI, and it decodes with its AVX2 loop there.
struct AklompPath {
  Base64Path ours;
  const char* name;
  int flags;
};

constexpr AklompPath kAklompPaths[] = {
    {Base64Path::Ssse3, "ssse3", BASE64_FORCE_SSSE3},
    {Base64Path::Avx2, "avx2", BASE64_FORCE_AVX2},
    {Base64Path::Avx512Vbmi, "avx512vbmi", BASE64_FORCE_AVX512},
};
#endif

// Fields held in strings, with no re-entry: what remains is the conversion
// and the copies in and out of the fields.
class BenchFields : public tarvik::FieldAccess {
 public:
  std::string ReadField(tarvik::ConverterField field) override {
    return texts[tarvik::PositionOf(field)];
  }
  void WriteField(tarvik::ConverterField field, const std::string& text) override {
    texts[tarvik::PositionOf(field)] = text;
  }
  std::string texts[std::size(tarvik::kAllFields)];
};

// One change of a link field: one decode and three encodes of a 100-byte
// address, as the dialog makes it. The allocations counted include the one
// that ReadField makes to return its copy of the field's text.
void WholeChange(benchmark::State& state) {
  BenchFields fields;
  fields.WriteField(tarvik::ConverterField::Thunder,
                    tarvik::BuildLink(tarvik::ConverterField::Thunder,
                                      "http://example.com/" + std::string(81, 'f')));
  tarvik::RunChangeSequence(fields, tarvik::ConverterField::Thunder);
  const size_t before = tarvik::testing::g_allocations;
  for (auto _ : state) {
    tarvik::RunChangeSequence(fields, tarvik::ConverterField::Thunder);
    benchmark::ClobberMemory();
  }
  state.counters["allocations_per_change"] =
      static_cast<double>(tarvik::testing::g_allocations - before) /
      static_cast<double>(state.iterations());
}

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

// The same statistics for every contender.
void Register(benchmark::internal::Benchmark* benchmark, bool sized) {
  if (sized) benchmark->Arg(kLinkMix)->Arg(1 << 10)->Arg(1 << 20);
  benchmark->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
}

}  // namespace

int main(int argc, char** argv) {
  Register(benchmark::RegisterBenchmark("Memcpy", Memcpy), true);
  for (const Base64Path path : tarvik::kAllBase64Paths) {
    if (path > tarvik::Base64BestPath()) continue;
    const std::string name = tarvik::Base64PathName(path);
    Register(benchmark::RegisterBenchmark(("Encode/" + name).c_str(), Encode, path), true);
    Register(benchmark::RegisterBenchmark(("Decode/" + name).c_str(), Decode, path), true);
  }
  Register(benchmark::RegisterBenchmark("OpenSslEncode", OpenSslEncode), true);
  Register(benchmark::RegisterBenchmark("OpenSslDecode", OpenSslDecode), true);
#if TARVIK_BENCH_AKLOMP
  for (const AklompPath& path : kAklompPaths) {
    if (path.ours > tarvik::Base64BestPath()) continue;
    const std::string name = path.name;
    Register(
        benchmark::RegisterBenchmark(("AklompEncode/" + name).c_str(), AklompEncode, path.flags),
        true);
    Register(
        benchmark::RegisterBenchmark(("AklompDecode/" + name).c_str(), AklompDecode, path.flags),
        true);
  }
#endif
  Register(benchmark::RegisterBenchmark("WholeChange", WholeChange), false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("codec_best_path", tarvik::Base64PathName(tarvik::Base64BestPath()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
