// Loading a generated catalogue of N parameters (a third of them enumerated), in folders of 50.
// Shows the time per load and that it grows linearly with the size of the file.
#include "params/CParameterManager.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Builds the catalogue text: a root section listing its folders, one section per folder listing
// its parameter ids, then one section per parameter. For 120 parameters, folders = (120 + 49) / 50
// = 3, and folder 3 holds 120 - 100 = 20 parameters.
std::string GenerateCatalogue(int parameters) {
  const int perFolder = 50;
  const int folders = (parameters + perFolder - 1) / perFolder;
  // The root section is collected apart from the body because its folder list grows inside the
  // loop, yet it must come first in the returned text.
  std::string folderText = "[Rootfolder]\nFolderName=Hauptordner\nFolderName_en=Root\nNrOfSubfolders=" +
                           std::to_string(folders) + "\n";
  std::string body;
  for (int f = 1; f <= folders; ++f) {
    folderText += "Folder" + std::to_string(f) + "=Folder" + std::to_string(f) + "\n";
    const int first = (f - 1) * perFolder;
    const int count = std::min(perFolder, parameters - first);
    body += "[Folder" + std::to_string(f) + "]\nFolderName=Ordner " + std::to_string(f) +
            "\nFolderName_en=Folder " + std::to_string(f) + "\nNrOfParameters=" +
            std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i)
      body += "Parameter" + std::to_string(i + 1) + "=" + std::to_string(100 + first + i) + "\n";
  }
  for (int p = 0; p < parameters; ++p) {
    // Ids run from 100 and Modbus addresses from 1000, in steps of 2.
    const std::string id = std::to_string(100 + p);
    body += "[" + id + "]\nId=" + id + "\nParameterName=Parameter " + id +
            "\nParameterName_en=Parameter " + id + "\nUnit=A\nModbusAddress=" +
            std::to_string(1000 + 2 * p) + "\nDataType=8\nPrecision=2\nAccessType=rw\n" +
            "HelpText=Hilfetext des Parameters " + id + " mit etwas mehr Inhalt\n" +
            "HelpText_en=Help text of parameter " + id + " with some more content\n";
    // Every third parameter, starting with id 100, gets four value texts; 500 parameters give 167
    // of them.
    if (p % 3 == 0)
      body += "NrOfValues=4\nText1=Aus\nText2=Ein\nText3=Auto\nText4=Test\n"
              "Text_en1=OFF\nText_en2=ON\nText_en3=Auto\nText_en4=Test\n";
  }
  return folderText + body;
}

void BM_LoadCatalogue(benchmark::State& state) {
  const int parameters = static_cast<int>(state.range(0));
  // mkstemp fills in the XXXXXX and creates the file. The descriptor is closed at once because the
  // stream reopens the file by its path.
  char path[] = "/tmp/quenvar-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  const std::string text = GenerateCatalogue(parameters);
  std::ofstream(path) << text;
  // The text is written before the timed loop, and each iteration loads into a new manager.
  for (auto _ : state) {
    quenvar::CParameterManager catalogue;
    catalogue.SetLanguage(9);
    // The last generated id is 100 + parameters - 1, so finding it shows the whole file was read.
    if (!catalogue.Load(path) || !catalogue.HasParameter(100 + parameters - 1))
      state.SkipWithError("catalogue did not load");
    benchmark::DoNotOptimize(catalogue.Root());
  }
  ::unlink(path);
  // With oN below, the load time is fitted against the parameter count, and "bytes" reports the
  // file size.
  state.SetComplexityN(parameters);
  state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_LoadCatalogue)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
