// Saving and opening a project of 1,000 radios, the way the main window does
// it: the project's fields encoded as a pickle and written atomically (new
// file, flush to disk, rename), and a file read with its size bound and
// decoded back into fields. The same steps without the disk, and the pickle
// layer alone (document to bytes and back), show where the time goes.
//
//   ondaris-bench-files [--project-file=PATH] [--read-file=NAME:PATH ...] [Google Benchmark options]
//   ondaris-bench-files --read-memory=PATH
//
// With --project-file the project is also left at PATH, so that
// pickle_vs_python.py can time python3's C pickle on the very same bytes.
// Each --read-file adds BM_FileDecode/NAME and BM_FileEncode/NAME: that file's
// bytes to a document, and the document back to bytes. --read-memory reads
// PATH once and prints the peak resident memory that reading it to a document
// added to the process, in bytes, and the file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comunication/parameters.h"
#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "files/config_file_io.h"
#include "files/pickle.h"
#include "listaModelli/listaModelli.h"

namespace {

using namespace ondaris;

constexpr int kRadios = 1000;
constexpr int kModBusEvery = 4;  // one radio in four routes ModBus traffic
constexpr int kRoutingNodes = 16;

/// A project as a technician builds it: every offered model, varied settings,
/// and every fourth radio a ModBus master with a 16-node routing table.
ProjectDocument makeProject() {
    ProjectDocument project;
    project.projectName = "Acquedotto - distretto nord";
    project.radios.reserve(kRadios);
    for (int i = 0; i < kRadios; ++i) {
        const int model = listaModelli[static_cast<std::size_t>(i) % listaModelli.size()].second;
        ProjectRadio radio;
        radio.name = "Pozzo " + std::to_string(i + 1);
        radio.configurazione = defaultParameters(model);
        radio.configurazione.set("systemCode", std::int64_t{i % 200 + 1});
        radio.configurazione.set("deviceAddress", std::int64_t{i % 250 + 1});
        radio.configurazione.set("targetAddress", std::int64_t{(i + 7) % 250 + 1});
        if (i % kModBusEvery == 0) {
            radio.configurazione.set("deviceMode", std::int64_t{2});
            RoutingTable table;
            for (int k = 0; k < kRoutingNodes; ++k) {
                NodeRecord node;
                node.idNodo = 1 + k;
                node.systemId = i % 200 + 1;
                node.digipeater[0] = k % 3;
                node.idTarget = 100 + k;
                table.rows.emplace_back(k, node);
            }
            radio.configurazione.set("modBus_routingTable", table);
        }
        radio.modello.modelName = modelDisplayText(model);
        radio.modello.internalModelNumber = model;
        radio.model = model;
        project.radios.push_back(std::move(radio));
    }
    return project;
}

const ProjectDocument& project() {
    static const ProjectDocument fields = makeProject();
    return fields;
}

const std::string& projectBytes() {
    static const std::string bytes = *encodeProjectFile(project());
    return bytes;
}

std::filesystem::path scratchFile() {
    static const std::filesystem::path path = [] {
        char pattern[] = "/tmp/ondaris-bench-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        return std::filesystem::path(pattern) / "project.cfg";
    }();
    return path;
}

void BM_ProjectEncode(benchmark::State& state) {
    for (auto _ : state) {
        auto encoded = encodeProjectFile(project());
        if (!encoded) state.SkipWithError(encoded.error.c_str());
        benchmark::DoNotOptimize(encoded.value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(projectBytes().size()));
    state.counters["file_bytes"] = static_cast<double>(projectBytes().size());
}

void BM_ProjectDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto opened = configfile::decodeConfiguration(projectBytes());
        if (!opened) state.SkipWithError(opened.detail.c_str());
        benchmark::DoNotOptimize(opened.document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(projectBytes().size()));
}

/// The pickle layer alone, document to bytes: what python3's pickle.dumps does.
void BM_PickleEncode(benchmark::State& state) {
    const DocMap document = *decodePickle(projectBytes()).value;
    for (auto _ : state) {
        auto encoded = encodePickle(document);
        benchmark::DoNotOptimize(encoded.value);
    }
}

/// The pickle layer alone, bytes to document: what python3's pickle.loads does.
void BM_PickleDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto decoded = decodePickle(projectBytes());
        if (!decoded) state.SkipWithError(decoded.error.c_str());
        benchmark::DoNotOptimize(decoded.value);
    }
}

/// Save: encode, then write beside the target, flush to disk and rename.
void BM_ProjectSave(benchmark::State& state) {
    const auto path = scratchFile();
    for (auto _ : state) {
        auto encoded = encodeProjectFile(project());
        const auto written = writeFileAtomically(path, *encoded);
        if (!written) state.SkipWithError(written.error.c_str());
    }
}

/// Save without the flush to disk: what a plain write of the same bytes costs.
void BM_ProjectSaveNoSync(benchmark::State& state) {
    const auto path = scratchFile();
    for (auto _ : state) {
        auto encoded = encodeProjectFile(project());
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(encoded->data(), 1, encoded->size(), file) != encoded->size())
            state.SkipWithError("cannot write the scratch file");
        if (file) std::fclose(file);
    }
}

/// Open: bounded read of the file, decode, fields.
void BM_ProjectOpen(benchmark::State& state) {
    const auto path = scratchFile();
    if (!writeFileAtomically(path, projectBytes())) state.SkipWithError("cannot write the scratch file");
    for (auto _ : state) {
        auto opened = configfile::openConfigurationFile(path);
        if (!opened) state.SkipWithError(opened.detail.c_str());
        benchmark::DoNotOptimize(opened.document);
    }
}

/// Another program's file (python3's pickle.dumps): its bytes to a document and
/// that document back to bytes, the steps python3's loads and dumps do.
void registerFileBenchmarks(const std::string& name, const std::string& path) {
    auto read = readFileBounded(path, std::uintmax_t{1} << 30);
    if (!read) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), read.error.c_str());
        std::exit(1);
    }
    auto bytes = std::make_shared<std::string>(std::move(*read));
    auto document = std::make_shared<DocMap>();
    {
        auto decoded = decodePickle(*bytes);
        if (!decoded) {
            std::fprintf(stderr, "%s does not load: %s\n", path.c_str(), decoded.error.c_str());
            std::exit(1);
        }
        *document = std::move(*decoded.value);
    }
    benchmark::RegisterBenchmark(("BM_FileDecode/" + name).c_str(), [bytes](benchmark::State& state) {
        for (auto _ : state) {
            auto decoded = decodePickle(*bytes);
            if (!decoded) state.SkipWithError(decoded.error.c_str());
            benchmark::DoNotOptimize(decoded.value);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_FileEncode/" + name).c_str(), [document](benchmark::State& state) {
        for (auto _ : state) {
            auto encoded = encodePickle(*document);
            benchmark::DoNotOptimize(encoded.value);
        }
    })->Unit(benchmark::kMillisecond);
}

/// The peak resident memory of the process so far (VmHWM), in bytes.
long long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

/// What decoding one file costs in memory: the peak with the document built,
/// less the peak with the file's bytes alone in memory.
int measureReadMemory(const std::string& path) {
    auto read = readFileBounded(path, std::uintmax_t{1} << 30);
    if (!read) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), read.error.c_str());
        return 1;
    }
    const long long before = peakResidentBytes();
    auto decoded = decodePickle(*read);
    const long long after = peakResidentBytes();
    if (!decoded) {
        std::fprintf(stderr, "%s does not load: %s\n", path.c_str(), decoded.error.c_str());
        return 1;
    }
    benchmark::DoNotOptimize(decoded.value);
    std::printf("%lld %zu\n", after - before, read->size());
    return 0;
}

BENCHMARK(BM_ProjectEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickleEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickleDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveNoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    std::string keepAt;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--read-memory=", 0) == 0) {
            return measureReadMemory(arg.substr(std::string("--read-memory=").size()));
        } else if (arg.rfind("--project-file=", 0) == 0) {
            keepAt = arg.substr(std::string("--project-file=").size());
        } else if (arg.rfind("--read-file=", 0) == 0) {
            // NAME:PATH
            const std::string spec = arg.substr(std::string("--read-file=").size());
            const auto colon = spec.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "--read-file wants NAME:PATH\n");
                return 1;
            }
            registerFileBenchmarks(spec.substr(0, colon), spec.substr(colon + 1));
        } else
            rest.push_back(argv[i]);
    }
    if (!keepAt.empty()) {
        const auto written = writeFileAtomically(keepAt, projectBytes());
        if (!written) {
            std::fprintf(stderr, "cannot write %s: %s\n", keepAt.c_str(), written.error.c_str());
            return 1;
        }
        // The file must open as the window would open it.
        if (!configfile::openConfigurationFile(keepAt)) {
            std::fprintf(stderr, "%s does not open: %s\n", keepAt.c_str(),
                         configfile::openConfigurationFile(keepAt).detail.c_str());
            return 1;
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(scratchFile().parent_path(), error);
    return 0;
}
