// The test-file reader: any bytes load or are refused without a fault, and a loaded test is
// saved and loaded back unchanged.
#include "fuzzinput.h"
#include "testeditor/testfile.h"

#include <QFile>

using namespace TestFileFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = FuzzInput::path("test.txt");
    if (!FuzzInput::put(file, data, size))
        return 0;
    TestWords first;
    if (read(file, first) != ReadResult::Ok)
        return 0;
    const QString again = FuzzInput::path("again.txt");
    if (first.count() == 0) {
        QFile::remove(again);
        return 0;
    }
    FUZZ_REQUIRE(write(again, first));
    TestWords second;
    FUZZ_REQUIRE(read(again, second) == ReadResult::Ok);
    // Fields the writer can store come back as they were.
    FUZZ_REQUIRE(compose(second) == compose(first));
    // And a second save writes the same bytes.
    const QString third = FuzzInput::path("third.txt");
    FUZZ_REQUIRE(write(third, second));
    QFile a(again), b(third);
    FUZZ_REQUIRE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    FUZZ_REQUIRE(a.readAll() == b.readAll());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    return 0;
}
