// libFuzzer entry: arbitrary bytes as an import file through the line reader, the record-scheme check and
// both address scans, each compared with its pattern run by the regular-expression engine.

#include "data_import_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString problem =
        zelt::fuzz::feedImportFile(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "zelt_fuzz_data_import: %s\n", problem.toLocal8Bit().constData());
        std::abort();
    }
    return 0;
}
