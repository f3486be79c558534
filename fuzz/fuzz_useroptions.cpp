// The user-options reader: any bytes remember a pupil inside the pupils folder, or none, without
// a fault.
#include "fuzzinput.h"
#include "settingshooks.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/useroptionsfile.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = Module1::QVPrefsFolder() + u'/' + DataFolders::kUserOptionsName;
    static const QString pupils = QFileInfo(Module1::NetActiveFol(true)).canonicalFilePath();
    if (!FuzzInput::put(file, data, size))
        return 0;
    Module1::NetworkActive = false;
    Module1::IndividualAccountMode = false;
    Module1::RememberUser = true;
    Module1::DUserPrefs = size % 2 == 0;
    Module1::PupilFile.clear();
    if (Module1::FindUserOption()) {
        // A remembered pupil is a file in the pupils folder or one of its classes, never elsewhere.
        const QString found = QFileInfo(Module1::PupilFile).canonicalFilePath();
        FUZZ_REQUIRE(found.startsWith(pupils + u'/'));
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    quietSettingsHooks();
    // A class with one pupil, so that some inputs name a pupil that is there.
    const QString pupils = Module1::NetActiveFol(true);
    QDir().mkpath(pupils + "/Blue");
    FuzzInput::put(pupils + "/Blue/Ann.qvp", reinterpret_cast<const uint8_t *>("x"), 1);
    FuzzInput::put(pupils + "/Bob.qvp", reinterpret_cast<const uint8_t *>("x"), 1);
    return 0;
}
