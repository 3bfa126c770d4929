// One 64 KiB pass of each packet cipher, in place: the framework's AES-256-CBC
// and Salsa20/20 objects against libcrypto's EVP AES-256-CBC used directly
// (context and key schedule made once), so the objects' own cost shows; each
// also after a short sleep before every pass, as on a packet path.
// Bytes per second are bytes ciphered.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/base/stream_ciphers.h"
#include "framework/comm/crypto_primitives.h"

namespace {

constexpr uint32_t kLength = 65536;

const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8_t kIv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

void Finish(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * int64_t(kLength)); }

// Sleeps range(1) microseconds outside the timing before each pass (0: none),
// as a packet's cipher work follows a wait for the peer.
void PauseBeforePass(benchmark::State& state) {
  if (state.range(1) == 0) return;
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::microseconds(state.range(1)));
  state.ResumeTiming();
}

// range(0): 1 encrypts, 0 decrypts.
void FrameworkAes(benchmark::State& state) {
  Zantor::WinAesCipher cipher(kKey, sizeof kKey, kIv);
  std::vector<uint8_t> data(kLength, 0x5A);
  for (auto _ : state) {
    PauseBeforePass(state);
    if (state.range(0) != 0) {
      cipher.Encrypt(data.data(), kLength, data.data());
    } else {
      cipher.Decrypt(data.data(), kLength, data.data());
    }
    benchmark::DoNotOptimize(data.data());
  }
  Finish(state);
}

void LibcryptoAes(benchmark::State& state) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  const int encrypt = state.range(0) != 0 ? 1 : 0;
  if (context == nullptr || EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey, kIv, encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    throw std::runtime_error("no context");
  }
  std::vector<uint8_t> data(kLength, 0x5A);
  for (auto _ : state) {
    PauseBeforePass(state);
    int written = 0;
    if (EVP_CipherUpdate(context, data.data(), &written, data.data(), int(kLength)) != 1) {
      throw std::runtime_error("cipher failed");
    }
    benchmark::DoNotOptimize(data.data());
  }
  EVP_CIPHER_CTX_free(context);
  Finish(state);
}

void FrameworkSalsa20(benchmark::State& state) {
  Zantor::Salsa20 cipher(kKey, sizeof kKey, 1, 2);
  std::vector<uint8_t> data(kLength + 1, 0x5A);
  // range(0) 1: each pass starts one byte into a block, as the packets after an odd-sized one do.
  if (state.range(0) != 0) cipher.DeEncrypt(data.data(), data.data(), 1);
  for (auto _ : state) {
    PauseBeforePass(state);
    cipher.DeEncrypt(data.data(), data.data(), kLength);
    benchmark::DoNotOptimize(data.data());
  }
  Finish(state);
}

BENCHMARK(FrameworkAes)->ArgNames({"encrypt", "pause_us"})->ArgsProduct({{1, 0}, {0, 200}});
BENCHMARK(LibcryptoAes)->ArgNames({"encrypt", "pause_us"})->ArgsProduct({{1, 0}, {0, 200}});
BENCHMARK(FrameworkSalsa20)->ArgNames({"offset", "pause_us"})->ArgsProduct({{0, 1}, {0, 200}});

}  // namespace

BENCHMARK_MAIN();
