// AES block speed against OpenSSL, and the page cipher's throughput on a 4096-byte page.
#include "crypto/AesBlockCryptor.h"
#include "crypto/Cipher.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// 4096 bytes are 256 AES blocks of 16 bytes. Every benchmark here processes this many bytes per
// iteration, and SetThroughput counts exactly that.
constexpr size_t BufferBytes = 4096;

// Seeding mt19937 makes the bytes the same on every run for a given seed. Each byte keeps the low
// 8 bits of a 32-bit draw. Our cryptor and OpenSSL use the same seeds (1 for the key, 2 for the
// data), so both work on identical inputs.
std::vector<uint8_t> RandomBytes(size_t length, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(length);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

// Any width other than 128 or 192 falls through to AES-256. The benchmarks are only registered
// with 128, 192 and 256.
const EVP_CIPHER* OpenSslEcb(int bits) {
    return bits == 128 ? EVP_aes_128_ecb() : bits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
}

// The total bytes cover all iterations. kIsRate divides the counter by the elapsed seconds, so
// bytes / 1e6 reads as MB/s. For example, 100,000 iterations of 4096 bytes in 0.5 s give 409.6 /
// 0.5 = 819.2 MB/s.
void SetThroughput(benchmark::State& state, size_t bytesPerIteration) {
    const double bytes = double(state.iterations()) * double(bytesPerIteration);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

// Our cryptor over the buffer: one call per block, or the whole buffer in one call as the page
// ciphers hand over runs of blocks.
void RunOurCryptor(benchmark::State& state, bool encrypt, bool wholeBuffer) {
    const int bits = int(state.range(0));
    const auto key = RandomBytes(32, 1);
    auto data = RandomBytes(BufferBytes, 2);
    TFDBlockAESCryptor cryptor;
    cryptor.Initialize(key.data(), bits, encrypt);
    // The buffer is transformed in place, so each round works on the previous round's output.
    // BM_OurAesEncryptBlocks is the only caller with wholeBuffer true, and it passes encrypt true.
    // The whole-buffer call hands over data.size() / 16 = 256 blocks.
    for (auto _ : state) {
        if (wholeBuffer)
            cryptor.EncryptBlocks(data.data(), data.data(), data.size() / 16);
        else if (encrypt)
            for (size_t i = 0; i < data.size(); i += 16)
                cryptor.Encrypt(&data[i]);
        else
            for (size_t i = 0; i < data.size(); i += 16)
                cryptor.Decrypt(&data[i]);
        // These two calls make the compiler treat the buffer as read and written, so the timed
        // cipher work cannot be dropped as dead code.
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, BufferBytes);
}

void BM_OurAesEncrypt(benchmark::State& state) {
    RunOurCryptor(state, true, false);
}

void BM_OurAesEncryptBlocks(benchmark::State& state) {
    RunOurCryptor(state, true, true);
}

void BM_OurAesDecrypt(benchmark::State& state) {
    RunOurCryptor(state, false, false);
}

// OpenSSL over the same buffer in one call, with whatever implementation it picks (AES-NI where
// the processor has it).
void BM_OpenSslAesEncrypt(benchmark::State& state) {
    const int bits = int(state.range(0));
    const auto key = RandomBytes(32, 1);
    auto data = RandomBytes(BufferBytes, 2);
    // EVP_EncryptUpdate may write up to the input length plus one block, hence the extra 16 bytes.
    // With padding off and 4096 a multiple of 16, it writes exactly 4096.
    std::vector<uint8_t> out(BufferBytes + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // ECB takes no IV. OpenSSL reads only bits / 8 bytes of the 32-byte key.
    EVP_EncryptInit_ex(ctx, OpenSslEcb(bits), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int length = 0;
        EVP_EncryptUpdate(ctx, out.data(), &length, data.data(), int(data.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    SetThroughput(state, BufferBytes);
}

// One block per call, as the page ciphers use the block cipher.
void BM_OpenSslAesEncryptPerBlock(benchmark::State& state) {
    const int bits = int(state.range(0));
    const auto key = RandomBytes(32, 1);
    auto data = RandomBytes(BufferBytes, 2);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, OpenSslEcb(bits), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int length = 0;
        // Each call encrypts one 16-byte block in place, 256 calls per iteration. ECB keeps the
        // blocks independent of one another, so the output matches one call per buffer.
        for (size_t i = 0; i < data.size(); i += 16)
            EVP_EncryptUpdate(ctx, &data[i], &length, &data[i], 16);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    SetThroughput(state, BufferBytes);
}

void BM_CipherAESProcess(benchmark::State& state) {
    // An argument of 1 measures encryption and 0 measures decryption.
    const bool encrypt = state.range(0) != 0;
    const std::string keyText = "aes-256:benchmark";
    const auto salt = RandomBytes(16, 3);
    TFDCipherAES cipher;
    cipher.Initialize(keyText.data(), int32_t(keyText.size()), salt.data(), 16, 256);
    const auto plain = RandomBytes(BufferBytes, 4);
    std::vector<uint8_t> stored(BufferBytes), out(BufferBytes);
    // The ciphertext is made once, before timing, so the decrypt rounds read real output of the
    // same call, with the same block count and the same argument 2.
    cipher.Process(plain.data(), stored.data(), int32_t(BufferBytes / 16), 2, true);
    for (auto _ : state) {
        if (encrypt)
            cipher.Process(plain.data(), out.data(), int32_t(BufferBytes / 16), 2, true);
        else
            cipher.Process(stored.data(), out.data(), int32_t(BufferBytes / 16), 2, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, BufferBytes);
}

BENCHMARK(BM_OurAesEncrypt)->Arg(128)->Arg(192)->Arg(256);
BENCHMARK(BM_OurAesEncryptBlocks)->Arg(128)->Arg(192)->Arg(256);
BENCHMARK(BM_OurAesDecrypt)->Arg(128)->Arg(192)->Arg(256);
BENCHMARK(BM_OpenSslAesEncrypt)->Arg(128)->Arg(192)->Arg(256);
BENCHMARK(BM_OpenSslAesEncryptPerBlock)->Arg(128)->Arg(192)->Arg(256);
// ArgName makes the reporter keys read "BM_CipherAESProcess/encrypt:1" and
// "BM_CipherAESProcess/encrypt:0".
BENCHMARK(BM_CipherAESProcess)->ArgName("encrypt")->Arg(1)->Arg(0);

} // namespace

int main(int argc, char** argv) {
    // No extra flags are added here. "--short" still turns into the shortest measuring time.
    std::vector<char*> args = BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TRecordingReporter reporter;
    if (!RunBenchmarks(reporter, "aes_bench"))
        return 1;

    const auto& times = reporter.Times();
    // Names which AES implementation the figures below came from, so a ratio can be read against
    // it.
    PrintFigure("AES block cipher on %s",
                TFDBlockAESCryptor::HardwareAvailable() && !TFDBlockAESCryptor::TableCodeForced()
                    ? "the processor's AES instructions"
                    : "the table code");
    // Keys such as "BM_OurAesEncrypt/128" match the reporter's function name + "/" + args.
    for (const char* bits : {"128", "192", "256"}) {
        const auto ours = times.find(std::string("BM_OurAesEncrypt/") + bits);
        const auto ourBlocks = times.find(std::string("BM_OurAesEncryptBlocks/") + bits);
        const auto bulk = times.find(std::string("BM_OpenSslAesEncrypt/") + bits);
        const auto perBlock = times.find(std::string("BM_OpenSslAesEncryptPerBlock/") + bits);
        // A size is skipped when any of its four times is missing, for example when a filter left
        // a benchmark out or it failed.
        if (ours == times.end() || ourBlocks == times.end() || bulk == times.end() || perBlock == times.end())
            continue;
        // These are ratios of times, so a value below 1 means ours is faster. For example, 2000 ns
        // against 1000 ns prints 2.00. Whole-buffer calls are paired with OpenSSL's bulk call, and
        // per-block calls with OpenSSL per block.
        PrintFigure("AES-%s encryption, our time / OpenSSL time: %.2f (both one call per buffer), "
                    "%.2f (both one call per block)",
                    bits, ourBlocks->second / bulk->second, ours->second / perBlock->second);
    }
    return 0;
}
