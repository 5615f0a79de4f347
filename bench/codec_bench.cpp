// Codec throughput against memcpy (the yardstick) and OpenSSL's block
// functions (the peer), on the same buffers in one run, and the cost of one
// whole change of the fields. scripts/bench.sh turns the figures into ratios.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conversion/base64.h"
#include "conversion/change_sequence.h"
#include "conversion/link_schemes.h"

namespace {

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

void Encode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto& bytes, const auto&) {
    benchmark::DoNotOptimize(tarvik::Base64Encode(reinterpret_cast<char*>(out), bytes.data(),
                                                  static_cast<uint32_t>(bytes.size())));
  });
}

void OpenSslEncode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto& bytes, const auto&) {
    benchmark::DoNotOptimize(EVP_EncodeBlock(out, bytes.data(), static_cast<int>(bytes.size())));
  });
}

void Decode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto&, const auto& text) {
    benchmark::DoNotOptimize(
        tarvik::Base64Decode(out, text.data(), static_cast<uint32_t>(text.size())));
  });
}

void OpenSslDecode(benchmark::State& state) {
  RunOver(state, [](unsigned char* out, const auto&, const auto& text) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(out,
                                             reinterpret_cast<const unsigned char*>(text.data()),
                                             static_cast<int>(text.size() - 1)));
  });
}

constexpr int64_t kSmall = 1 << 10;
constexpr int64_t kLarge = 1 << 20;
BENCHMARK(Memcpy)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Encode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSslEncode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Decode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSslDecode)->Arg(kSmall)->Arg(kLarge);

// Fields held in strings, with no re-entry: what remains is the conversion.
class BenchFields : public tarvik::FieldAccess {
 public:
  std::string ReadField(tarvik::ConverterField field) override {
    return texts[static_cast<int>(field) - 1000];
  }
  void WriteField(tarvik::ConverterField field, const std::string& text) override {
    texts[static_cast<int>(field) - 1000] = text;
  }
  std::string texts[5];
};

// One change of a link field: one decode and three encodes of a 100-byte address.
void WholeChange(benchmark::State& state) {
  BenchFields fields;
  fields.texts[1] = tarvik::BuildLink(tarvik::ConverterField::Thunder,
                                      "http://example.com/" + std::string(81, 'f'));
  for (auto _ : state) {
    tarvik::RunChangeSequence(fields, tarvik::ConverterField::Thunder);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WholeChange);

}  // namespace

BENCHMARK_MAIN();
