// The pupil-file reader: any bytes load or are refused without a fault, and what loads is
// written and read back to the same record.
#include "fuzzinput.h"
#include "mainwindow/pupilfile.h"

using namespace PupilFileFormat;

namespace
{
bool sameRows(const PupilData &a, const PupilData &b)
{
    if (a.lastDrill.size() != b.lastDrill.size() || a.history.size() != b.history.size() ||
        a.mastered != b.mastered)
        return false;
    for (qsizetype i = 0; i < a.lastDrill.size(); ++i) {
        const LastDrillRow &x = a.lastDrill.at(i);
        const LastDrillRow &y = b.lastDrill.at(i);
        if (x.attempt != y.attempt || x.firstTry != y.firstTry || x.secondTry != y.secondTry || x.saying != y.saying)
            return false;
    }
    for (qsizetype i = 0; i < a.history.size(); ++i) {
        const HistoryRow &x = a.history.at(i);
        const HistoryRow &y = b.history.at(i);
        if (x.test != y.test || x.words != y.words || x.percent != y.percent || x.date != y.date || x.time != y.time)
            return false;
    }
    return true;
}

bool sameRecord(const PupilData &a, const PupilData &b)
{
    QStringList la = compose(a);
    QStringList lb = compose(b);
    // Line 5 holds the password scrambled afresh each time; the password itself is compared.
    la.removeAt(4);
    lb.removeAt(4);
    return la == lb && a.password == b.password;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = FuzzInput::path("pupil.qvp");
    if (!FuzzInput::put(file, data, size))
        return 0;
    PupilData first;
    if (readFile(file, first) != ReadResult::Ok)
        return 0;
    const QString again = FuzzInput::path("again.qvp");
    FUZZ_REQUIRE(writeFile(again, first));
    PupilData second;
    FUZZ_REQUIRE(readFile(again, second) == ReadResult::Ok);
    // Every row that was read is written back; the rest of a hand-made file may be tidied on the
    // first save, and from then on a save changes nothing.
    FUZZ_REQUIRE(sameRows(first, second));
    FUZZ_REQUIRE(sameRecord(first, second));
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    return 0;
}
