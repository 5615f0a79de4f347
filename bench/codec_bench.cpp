// Codec throughput against memcpy (the yardstick) and OpenSSL's block
// functions (the peer), on the same buffers in one run, for every codec path
// this processor runs; and the cost of one whole change of the fields.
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

namespace {

using tarvik::Base64Path;

// Several hundred different small buffers, taken in turn, so that the branch
// predictor cannot learn one input; one buffer for the large size.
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
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes)
      b = static_cast<unsigned char>(random());
    std::vector<char> text((size + 2) / 3 * 4 + 1);
    tarvik::Base64Encode(text.data(), bytes.data(), static_cast<uint32_t>(size));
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
  std::vector<unsigned char> out(inputs.texts[0].size() + 16);
  size_t i = 0;
  for (auto _ : state) {
    body(out.data(), inputs.bytes[i], inputs.texts[i]);
    benchmark::ClobberMemory();
    if (++i == inputs.bytes.size()) i = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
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
  if (sized) benchmark->Arg(1 << 10)->Arg(1 << 20);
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
  Register(benchmark::RegisterBenchmark("WholeChange", WholeChange), false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("codec_best_path", tarvik::Base64PathName(tarvik::Base64BestPath()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
