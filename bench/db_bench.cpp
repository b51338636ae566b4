// What the page codec costs: the page callback alone on a 4096-byte page against OpenSSL's
// AES-256-CBC encryption of 4 KiB buffers (the same serial chain as the page tag), a cold
// full-table read and a batch of inserts on a keyed database against the same on a plain one
// (both at the synchronous level the program uses), the save of one program in the keyed
// user database at that level against no syncs at all, and a row edit in the editor's working
// database as the editor configures it against the same under FULL, all measured in one run.
#include "core/DatabaseConnections.h"
#include "crypto/Codec.h"
#include "library/EditProgramForm.h"
#include "library/UserPrograms.h"
#include "platform/database/DbConnection.h"
#include "tools/MakeDb.h"

#include "RecordingReporter.h"
#include "fixtures/CodecRecord.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// ---- the page callback on its own ------------------------------------------------------------

constexpr int PageSize = 4096;
constexpr int Aes256Reserve = 32;
constexpr uint32_t DataPageNumber = 2; // page 1 keeps part of its header clear; take an ordinary page

// A page as the engine holds it: data up to the reserved bytes at the end, which are zero.
std::vector<uint8_t> MakePage(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> page(PageSize, 0);
    for (int i = 0; i < PageSize - Aes256Reserve; ++i)
        page[i] = uint8_t(rng());
    return page;
}

void SetPageThroughput(benchmark::State& state) {
    const double bytes = double(state.iterations()) * PageSize;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_PageEncipher(benchmark::State& state) {
    TCodecPtr codec = MakeCodecRecord("aes-256:benchmark password", PageSize);
    std::vector<uint8_t> page = MakePage(1);
    for (auto _ : state) {
        void* stored = CodecTransformPage(codec.get(), page.data(), DataPageNumber, cdWritePage);
        if (!stored) {
            state.SkipWithError(codec->ErrorText.value_or("encipher failed").c_str());
            break;
        }
        benchmark::DoNotOptimize(stored);
        benchmark::ClobberMemory();
    }
    SetPageThroughput(state);
}

void BM_PageDecipher(benchmark::State& state) {
    TCodecPtr codec = MakeCodecRecord("aes-256:benchmark password", PageSize);
    const std::vector<uint8_t> plain = MakePage(1);
    auto* enciphered = static_cast<uint8_t*>(
        CodecTransformPage(codec.get(), const_cast<uint8_t*>(plain.data()), DataPageNumber, cdWritePage));
    if (!enciphered) {
        state.SkipWithError("encipher failed");
        return;
    }
    const std::vector<uint8_t> stored(enciphered, enciphered + PageSize);
    std::vector<uint8_t> page(PageSize);
    for (auto _ : state) {
        // Deciphering works in place, so each round starts again from the stored page; copying
        // 4 KB is small beside the cipher.
        std::memcpy(page.data(), stored.data(), PageSize);
        if (!CodecTransformPage(codec.get(), page.data(), DataPageNumber, cdReadPage)) {
            state.SkipWithError(codec->ErrorText.value_or("decipher failed").c_str());
            break;
        }
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    if (!state.error_occurred() && page != plain)
        state.SkipWithError("the deciphered page differs from the original");
    SetPageThroughput(state);
}

// The reference for a page: AES-256-CBC encryption of a 4 KiB buffer, one call per buffer, with
// whatever implementation OpenSSL picks (AES instructions where the processor has them).
void BM_OpenSslCbcEncrypt(benchmark::State& state) {
    const std::vector<uint8_t> key = MakePage(2), iv = MakePage(3), plain = MakePage(4);
    std::vector<uint8_t> out(PageSize + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int length = 0;
        EVP_EncryptUpdate(ctx, out.data(), &length, plain.data(), PageSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    SetPageThroughput(state);
}

BENCHMARK(BM_PageEncipher);
BENCHMARK(BM_PageDecipher);
BENCHMARK(BM_OpenSslCbcEncrypt);

// ---- keyed against plain databases -----------------------------------------------------------

// About 45 MB of rows for the scan, so that the read is dominated by the pages, not by opening.
int ScanRows() {
    return ShortBenchRun ? 2000 : 220000;
}
int InsertRows() {
    return ShortBenchRun ? 200 : 2000;
}
const QString Password = "benchmark password";

// One row of about 200 bytes: a 40-character name and a 160-character note.
std::map<QString, QVariant> MakeRow(std::mt19937& rng, int id) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    auto text = [&](int length) {
        QString s(length, ' ');
        for (int i = 0; i < length; ++i)
            s[i] = QChar(letters[rng() % (sizeof letters - 1)]);
        return s;
    };
    return {{"id", id}, {"name", text(40)}, {"note", text(160)}};
}

std::unique_ptr<TDbConnection> Connect(const QString& file, bool keyed) {
    auto connection = std::make_unique<TDbConnection>();
    connection->SetParam("DriverID", "SQLite");
    connection->SetParam("Database", file);
    if (keyed) {
        connection->SetParam("Encrypt", "aes-256");
        connection->SetParam("Password", Password);
    }
    connection->Open();
    return connection;
}

const char* const CreateTable = "CREATE TABLE Rows (id INTEGER PRIMARY KEY, name TEXT, note TEXT)";
const char* const InsertRow = "INSERT INTO Rows (id, name, note) VALUES (:id, :name, :note)";

// The files of one run in a temporary folder: a filled database per kind for the scans, and an
// empty one per kind for the inserts. Made on first use and removed when the run ends.
class TBenchFiles {
public:
    TBenchFiles() {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        std::mt19937 rng(11);
        for (int i = 1; i <= InsertRows(); ++i)
            FInsertBatch.push_back(MakeRow(rng, i));
        std::vector<std::map<QString, QVariant>> scanRows;
        for (int i = 1; i <= ScanRows(); ++i)
            scanRows.push_back(MakeRow(rng, i));
        for (bool keyed : {false, true}) {
            auto connection = Connect(ScanFile(keyed), keyed);
            connection->ExecSQL(CreateTable);
            connection->ExecSQL("BEGIN");
            for (const auto& row : scanRows)
                connection->ExecSQL(InsertRow, row);
            connection->ExecSQL("COMMIT");
            Connect(InsertFile(keyed), keyed)->ExecSQL(CreateTable);
        }
    }

    QString ScanFile(bool keyed) const { return FDir.filePath(keyed ? "scan-keyed.edb" : "scan-plain.db"); }
    QString InsertFile(bool keyed) const {
        return FDir.filePath(keyed ? "insert-keyed.edb" : "insert-plain.db");
    }
    const std::vector<std::map<QString, QVariant>>& InsertBatch() const { return FInsertBatch; }

private:
    QTemporaryDir FDir;
    std::vector<std::map<QString, QVariant>> FInsertBatch;
};

std::unique_ptr<TBenchFiles> GFiles;

const TBenchFiles& Files() {
    if (!GFiles)
        GFiles = std::make_unique<TBenchFiles>();
    return *GFiles;
}

// Cold full-table read: SELECT of every row on a connection opened for the round, so every page
// comes from the file (and through the codec) rather than from the connection's page cache. Opening and
// closing are left out of the time.
void BM_Scan(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    const QString file = Files().ScanFile(keyed);
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = Connect(file, keyed);
        state.ResumeTiming();
        TDbQuery query(connection.get());
        query.SetSQL("SELECT id, name, note FROM Rows");
        int count = 0;
        for (query.Open(); !query.Eof(); query.Next())
            ++count;
        query.Close();
        rows = count;
        state.PauseTiming();
        connection.reset();
        state.ResumeTiming();
    }
    if (rows != ScanRows())
        state.SkipWithError("the scan did not see every row");
    state.counters["rows"] = double(rows);
}

// 2,000 rows in one transaction. Emptying the table again between rounds is left out of the
// time; the freed pages are reused, so every round writes about the same pages.
void BM_Insert(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    auto connection = Connect(Files().InsertFile(keyed), keyed);
    const auto& batch = Files().InsertBatch();
    for (auto _ : state) {
        connection->ExecSQL("BEGIN");
        for (const auto& row : batch)
            connection->ExecSQL(InsertRow, row);
        connection->ExecSQL("COMMIT");
        state.PauseTiming();
        connection->ExecSQL("DELETE FROM Rows");
        state.ResumeTiming();
    }
    state.counters["rows"] = double(batch.size());
}

// One program saved in the keyed user database as the editor's Save does it, in its own
// transaction, with the program's synchronous level (FULL, arg 2) or none (OFF, arg 0). The
// saved row is removed again outside the time, so every round saves into the same table.
void BM_SaveProgram(benchmark::State& state) {
    static const QTemporaryDir dir;
    const QString file = dir.filePath(QString("user-%1.edb").arg(state.range(0)));
    auto connection = Connect(file, true);
    TDbQuery query(connection.get());
    query.SetSQL("SELECT count(*) FROM sqlite_master WHERE name = 'UserPrograms'");
    query.Open();
    if (query.Field(0).toInt() == 0)
        MakeDb::FillUserDatabase(*connection);
    query.Close();
    connection->ExecSQL(QString("PRAGMA synchronous = %1").arg(state.range(0)));
    const QString frequencies = "[300] 10; 20.5; 33; 47.25; 120; 727; 880; 1550; 2720; 10000.";
    for (auto _ : state) {
        ProgramLibrary::StoreUserProgram(query, "Benchmark program", frequencies, 10, 300);
        state.PauseTiming();
        connection->ExecSQL("DELETE FROM UserPrograms");
        state.ResumeTiming();
    }
}

// A row edit in the editor's working database as its grid makes them: a frequency added ("New
// frequency") and then typed in, each posted at once. On a connection configured as the editor's
// (scratch:1) or the same file under FULL (scratch:0); the rows are removed now and then outside
// the time, so that the table stays the size of a program.
void BM_EditorRowEdit(benchmark::State& state) {
    static const QTemporaryDir dir;
    TDbConnection connection;
    ConfigureEditorConnection(connection, dir.filePath(QString("programDB-%1.db").arg(state.range(0))));
    if (state.range(0) == 0)
        connection.SetParam("Synchronous", "Full");
    connection.ExecSQL(QString("DROP TABLE IF EXISTS ") + EditorTableName);
    MakeDb::FillEditorDatabase(connection);
    TDbTable table(&connection);
    table.SetTableName(EditorTableName);
    table.SetIndexFieldNames("ID");
    table.Open();
    int id = 0;
    for (auto _ : state) {
        table.Append();
        table.SetFieldValue("ID", ++id);
        table.SetFieldValue("Frequency", QString());
        table.SetFieldValue("Duration", 300);
        table.Post();
        table.SetFieldValue("Frequency", QString::number(id) + ".5");
        table.Post();
        if (id % 50 == 0) {
            state.PauseTiming();
            connection.ExecSQL(QString("DELETE FROM ") + EditorTableName);
            table.Refresh();
            state.ResumeTiming();
        }
    }
    if (table.RecordCount() != id % 50)
        state.SkipWithError("the rows edited are not in the table");
}

// Repeated, and the ratios taken from the medians, so that one disturbed repetition does not
// decide them.
BENCHMARK(BM_Scan)
    ->ArgName("keyed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Insert)
    ->ArgName("keyed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SaveProgram)
    ->ArgName("synchronous")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_EditorRowEdit)
    ->ArgName("scratch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    // The repetitions of the keyed and the plain runs take turns, so that a change of load on the
    // machine falls on both sides of a ratio.
    std::vector<char*> args = BenchmarkArguments(argc, argv, {"--benchmark_enable_random_interleaving=true"});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TRecordingReporter reporter;
    if (!RunBenchmarks(reporter, "db_bench"))
        return 1;
    GFiles.reset();

    const auto time = [&](const std::string& name) { return reporter.Time(name); };
    // Two decimals, or four for a ratio far below 1, so that it does not show as 0.00.
    auto printRatio = [](const char* words, double numerator, double denominator) {
        if (numerator > 0 && denominator > 0) {
            const double ratio = numerator / denominator;
            PrintFigure(ratio < 0.1 ? "%s: %.4f" : "%s: %.2f", words, ratio);
        }
    };
    // Throughputs are inverse times: page MB/s / OpenSSL MB/s is OpenSSL time / page time.
    const double cbc = time("BM_OpenSslCbcEncrypt/");
    printRatio("aes-256 page encipher MB/s / OpenSSL AES-256-CBC encryption of 4 KiB buffers MB/s", cbc,
               time("BM_PageEncipher/"));
    printRatio("aes-256 page decipher MB/s / OpenSSL AES-256-CBC encryption of 4 KiB buffers MB/s", cbc,
               time("BM_PageDecipher/"));
    // A page's time is in nanoseconds: bytes per nanosecond times 1000 are MB/s.
    auto printPageRate = [](const char* transform, double nanoseconds) {
        if (nanoseconds > 0)
            PrintFigure("aes-256 page %s, 4096-byte page: %.0f MB/s", transform,
                        PageSize / nanoseconds * 1e3);
    };
    printPageRate("encipher", time("BM_PageEncipher/"));
    printPageRate("decipher", time("BM_PageDecipher/"));
    printRatio("cold full-table read, keyed / plain", time("BM_Scan/keyed:1"), time("BM_Scan/keyed:0"));
    printRatio("a batch of inserts, keyed / plain, synchronous FULL", time("BM_Insert/keyed:1"),
               time("BM_Insert/keyed:0"));
    printRatio("save of one program, synchronous FULL / OFF", time("BM_SaveProgram/synchronous:2"),
               time("BM_SaveProgram/synchronous:0"));
    printRatio("editor row edit, scratch database / FULL", time("BM_EditorRowEdit/scratch:1"),
               time("BM_EditorRowEdit/scratch:0"));
    return 0;
}
