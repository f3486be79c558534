// The preferences reader: any bytes are read into a complete set of settings (or refused)
// without a fault, and the settings written from them read back the same.
#include "fuzzinput.h"
#include "platform/cipher.h"
#include "platform/textfile.h"
#include "settingshooks.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = FuzzInput::path("Quorvel Preferences");
    if (!FuzzInput::put(file, data, size))
        return 0;
    Module1::NetworkActive = false;
    if (!Module1::ReadPreferences(file))
        return 0;
    const QStringList first = PreferencesFile::preferenceLines();
    const QString again = FuzzInput::path("again");
    FUZZ_REQUIRE(TextFile::writeLines(again, first, QStringLiteral("\r")));
    FUZZ_REQUIRE(Module1::ReadPreferences(again));
    // Line 8 too: the teacher password's hash (or a line that could not be read) reads back as it is.
    FUZZ_REQUIRE(PreferencesFile::preferenceLines() == first);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    quietSettingsHooks();
    // Each password line read is hashed: at the program's own cost a run would try a few dozen
    // inputs. The reader is the same at any cost.
    Cipher::useCheapHashesForTesting();
    return 0;
}
